#include "ui/DebugMode.h"

#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Fields.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"

#include <stdexcept>

namespace {
// The current engine's; a run starts with its configuration's setting (--debug).
struct State {
  bool on = Engine::Current().Config().debug;
  // The key may be read by more than one switch in a frame (a scene loaded on top of
  // another); it must toggle once.
  long long lastKeyFrame = -1;
};
State& S() { return Engine::Current().Slot<State>(); }
}  // namespace

bool DebugMode::On() { return Engine::HasCurrent() && S().on; }
void DebugMode::Set(bool on) {
  if (!Engine::HasCurrent())
    throw std::logic_error("DebugMode::Set needs a running engine; start one with EngineConfig::debug instead");
  S().on = on;
}

void DebugModeSwitch::Fields(FieldVisitor& v) {
  v("debugObjects", debugObjects);
  v("tapsToToggle", tapsToToggle);
  v("tapWindow", tapWindow);
}

void DebugModeSwitch::Awake() { Apply(); }

void DebugModeSwitch::Update() {
  if (Input::GetKeyDown(Key::F3) && S().lastKeyFrame != Time::FrameCount()) {
    S().lastKeyFrame = Time::FrameCount();
    DebugMode::Toggle();
  }
  Apply();
}

void DebugModeSwitch::CountTap() {
  // Real time: the gesture must also work on the pause panel, where the clock stands.
  const double now = Time::UnscaledTime();
  if (_taps == 0 || now - _firstTapTime > tapWindow) {
    _taps = 0;
    _firstTapTime = now;
  }
  if (++_taps < tapsToToggle) return;
  _taps = 0;
  DebugMode::Toggle();
  Apply();
}

void DebugModeSwitch::Apply() {
  const bool on = DebugMode::On();
  for (const Ref<GameObject>& object : debugObjects)
    if (object && object->ActiveSelf() != on) object->SetActive(on);
}
