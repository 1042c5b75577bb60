// The panel shown while the game is paused: the level number, resume and main-menu
// buttons. It slides in and out on real time because the game clock stands still.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/base/Math.h"
#include "ui/IMenu.h"

class Text;
class RectTransform;

class PauseMenu : public Component, public IMenu {
 public:
  bool IsOpened() const override { return _isOpened; }
  /// Shows the level, pauses the game, hides the HUD, shows the backdrop and slides the
  /// panel to (0, 0) over 0.25 s of real time.
  void Open() override;
  /// Resumes the game, shows the HUD, hides the backdrop and slides the panel back.
  void Close() override;
  /// Button: Close.
  void Resume();
  /// Button: back to the start menu (the clock stays stopped until a main scene starts).
  void MainMenu();

  void Awake() override;
  void Fields(FieldVisitor& v) override;

  /// Seconds of real time the panel takes to slide in or out.
  static constexpr float kSlideSeconds = 0.25f;

 private:
  Ref<Text> _levelText;
  Vector2 _startPos{0, 0};
  Ref<RectTransform> _rect;
  bool _isOpened = false;
};
