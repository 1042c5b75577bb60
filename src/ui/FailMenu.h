// The panel shown after a lost level, with the restart button that plays the same level
// scene again.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/base/Math.h"
#include "ui/IMenu.h"

class RectTransform;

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

  void Awake() override;
  void Fields(FieldVisitor& v) override;

 private:
  Vector2 _startPos{0, 0};
  Ref<RectTransform> _rect;
  bool _isOpened = false;
};
