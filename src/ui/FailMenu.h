// The panel shown after a lost level: what killed the snake, and the restart button that
// plays the same level scene again.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/base/Math.h"
#include "ui/IMenu.h"

#include <string>

class RectTransform;
class Text;

class FailMenu : public Component, public IMenu {
 public:
  bool IsOpened() const override { return _isOpened; }
  /// Activates the panel, shows the backdrop, hides the HUD, jumps it to (0, 0) and opens
  /// its popup.
  void Open() override;
  /// Hides the backdrop, shows the HUD, jumps the panel back to its rest position.
  void Close() override;
  /// Button: unloads the level scene in play and loads it again (no level-start event).
  void Restart();
  /// What the panel will say killed the snake (its label's own text when never set); the
  /// next Close forgets it.
  void SetCause(std::string cause) { _cause = std::move(cause); }
  /// The line for a death: "A 16 is bigger than your 8", or for `wallet` 0 (a robber)
  /// "The robber got away with the cash".
  static std::string CauseLine(int wallet, int head);
  /// Listens for the gameplay's KilledBy (once per process, from the folder's register
  /// function): the live panel learns the cause.
  static void HearGameplay();

  void Awake() override;
  void Fields(FieldVisitor& v) override;

 private:
  Vector2 _startPos{0, 0};
  Ref<RectTransform> _rect;
  bool _isOpened = false;
  Ref<Text> _causeText;      // optional: the line under the title
  std::string _defaultCause;  // what the label says in the scene: a death with no known cause
  std::string _cause;
};
