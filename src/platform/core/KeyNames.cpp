// Key names of the input record format. Kept apart from the Input facade so that the
// record parser (and its fuzz target) can be built without the object model.
#include "platform/core/Input.h"

#include <array>

namespace {
constexpr std::array<std::string_view, static_cast<size_t>(Key::Count)> kKeyNames = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "Space", "Escape", "Return", "Backspace", "Tab", "Left", "Right", "Up", "Down",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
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
