// Debug mode: whether the debug overlay and the debug buttons are shown. The debug keys
// work either way. Each engine has its own: off at its start unless its configuration
// says `debug` (`--debug` on the command line); the F3 key or five quick taps on the
// level label switch it. DebugModeSwitch, one in each scene that has
// debug buttons, shows and hides them and listens for the key and the taps.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

#include <vector>

class GameObject;

class DebugMode {
 public:
  /// The current engine's mode; off with no engine current.
  static bool On();
  /// Throws std::logic_error with no engine current (EngineConfig::debug is the way in
  /// before one exists).
  static void Set(bool on);
  static void Toggle() { Set(!On()); }
};

class DebugModeSwitch : public Component {
 public:
  /// Objects shown only in debug mode (the debug buttons).
  std::vector<Ref<GameObject>> debugObjects;
  /// Taps on the level label that toggle debug mode, each within `tapWindow` of the first.
  int tapsToToggle = 5;
  float tapWindow = 2.0f;  ///< seconds of real time

  /// Button action for the level label: counts one tap of the secret gesture.
  void CountTap();

  void Awake() override;
  void Update() override;
  void Fields(FieldVisitor& v) override;

 private:
  void Apply();
  int _taps = 0;
  double _firstTapTime = 0;
};
