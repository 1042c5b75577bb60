// The per-frame Input facade over the running world's frame input.
#include "platform/core/Input.h"

#include "platform/core/World.h"

namespace {
// Code run without an engine reads no input at all.
const FrameInput& Frame() {
  // Static because the function returns a reference, which must outlive the call; its defaults
  // read as nothing pressed and the pointer at (0, 0).
  static const FrameInput kNone;
  const World* world = engine_internal::SOrNull();
  return world ? world->input : kNone;
}

bool KeyBit(const std::bitset<static_cast<int>(Key::Count)>& bits, Key key) {
  int i = static_cast<int>(key);
  // The range check comes first because `bitset::test` throws on a bad index; `Key::Count` itself,
  // one past the last key, answers false.
  return i >= 0 && i < static_cast<int>(Key::Count) && bits.test(static_cast<size_t>(i));
}
}  // namespace

bool Input::GetMouseButtonDown(int button) { return button == 0 && Frame().pointerWentDown; }
bool Input::GetMouseButton(int button) { return button == 0 && Frame().pointerHeld; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && Frame().pointerWentUp; }
Vector2 Input::PointerPosition() { return Frame().pointerPosition; }
bool Input::GetKeyDown(Key key) { return KeyBit(Frame().keysDown, key); }
bool Input::GetKey(Key key) { return KeyBit(Frame().keysHeld, key); }
bool Input::AppPaused() { return Frame().appPaused; }
bool Input::AppResumed() { return Frame().appResumed; }
// Hands out a reference, not a snapshot, so copy the struct to keep one frame's values.
const FrameInput& Input::Current() { return Frame(); }
