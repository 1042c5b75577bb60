// The question the HUD's restart button asks before it throws a run away: "Restart level?"
// with Restart and Cancel. While it is up the game clock stands still, so a mis-tap next
// to the pause button costs nothing.
#pragma once

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "ui/IMenu.h"

class RectTransform;

class RestartConfirm : public Component, public IMenu {
 public:
  bool IsOpened() const override { return _isOpened; }
  /// Pauses the game, hides the HUD, shows the backdrop and puts the panel at (0, 0).
  /// Does nothing once the level has ended (a win or fail panel is up).
  void Open() override;
  /// Resumes the game, shows the HUD again and puts the panel back at its rest place.
  void Close() override;
  /// Button: the level starts over (the clock runs again first).
  void Confirm();
  /// Button: Close; the run goes on where it stood.
  void Cancel();

  void Awake() override;
  void Fields(FieldVisitor& v) override;

 private:
  Vector2 _startPos{0, 0};
  Ref<RectTransform> _rect;
  bool _isOpened = false;
};
