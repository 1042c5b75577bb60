// Key names of the input record format and the per-frame Input facade.
#include "platform/core/Input.h"

#include "platform/engine/EngineState.h"

#include <array>

namespace {
constexpr std::array<std::string_view, static_cast<size_t>(Key::Count)> kKeyNames = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "Space", "Escape", "Return", "Backspace", "Tab", "Left", "Right", "Up", "Down",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};

FrameInput& Frame() {
  static FrameInput input;
  return input;
}

bool KeyBit(const std::bitset<static_cast<int>(Key::Count)>& bits, Key key) {
  int i = static_cast<int>(key);
  return i >= 0 && i < static_cast<int>(Key::Count) && bits.test(static_cast<size_t>(i));
}
}  // namespace

std::string_view KeyName(Key key) {
  size_t i = static_cast<size_t>(key);
  return i < kKeyNames.size() ? kKeyNames[i] : std::string_view{};
}

std::optional<Key> KeyFromName(std::string_view name) {
  for (size_t i = 0; i < kKeyNames.size(); ++i)
    if (kKeyNames[i] == name) return static_cast<Key>(i);
  return std::nullopt;
}

void SetFrameInput(const FrameInput& input) { Frame() = input; }

bool Input::GetMouseButtonDown(int button) { return button == 0 && Frame().pointerWentDown; }
bool Input::GetMouseButton(int button) { return button == 0 && Frame().pointerHeld; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && Frame().pointerWentUp; }
Vector2 Input::PointerPosition() { return Frame().pointerPosition; }
bool Input::GetKeyDown(Key key) { return KeyBit(Frame().keysDown, key); }
bool Input::GetKey(Key key) { return KeyBit(Frame().keysHeld, key); }
bool Input::AppPaused() { return Frame().appPaused; }
bool Input::AppResumed() { return Frame().appResumed; }
const FrameInput& Input::Current() { return Frame(); }
