// The panel shown after a won level: the number of the level just won, the diamonds that
// level earned, the balance, and the next-level button that starts the following level.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/base/Math.h"
#include "ui/IMenu.h"

#include <string>

class Text;
class RectTransform;

class WinMenu : public Component, public IMenu {
 public:
  bool IsOpened() const override { return _isOpened; }
  /// Activates the panel, shows the backdrop, hides the HUD, refreshes the labels, jumps
  /// the panel to (0, 0) and opens its popup.
  void Open() override;
  /// Jumps the panel back to its rest position, shows the HUD, hides the backdrop.
  void Close() override;
  /// Button: resets the level state, then loads the level for the (advanced) stored level.
  void NextLevel();
  /// What the earned label says for `earned` diamonds: "+1 diamond this level", "+3 diamonds ...".
  static std::string EarnedLine(int earned);

  void Awake() override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<Text> _levelText;
  Ref<Text> _diamondText;
  Ref<Text> _earnedText;  // optional: "+3 diamonds this level"
  Vector2 _startPos{0, 0};
  Ref<RectTransform> _rect;
  bool _isOpened = false;
};
