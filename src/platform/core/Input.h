// Per-frame input as game code reads it: the primary pointer (mouse button 0 or the first
// touch, one pointer) and keys by name. The engine fills it at the start of every frame
// from a backend (the window), a replay or the autopilot; game code only reads it.
#pragma once

#include "platform/base/Math.h"
#include "platform/core/Screen.h"

#include <bitset>
#include <optional>
#include <string>
#include <string_view>

enum class Key : int {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space, Escape, Return, Backspace, Tab, Left, Right, Up, Down,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

/// "W", "Space", "Escape", "Return", "Left", "0".."9", "F3": the names of the input record format.
std::string_view KeyName(Key key);
std::optional<Key> KeyFromName(std::string_view name);

/// What the device says about its drawable area: the engine takes it over at the start of
/// the frame that carries it (Screen::Width, Height, Dpi, SafeInsets).
struct ScreenMetrics {
  int width = 0;   ///< drawable pixels; both must be positive
  int height = 0;
  float dpi = 0;   ///< 0: the device cannot tell; the engine keeps what it had
  /// Only devices that know them (a phone's notch) send insets; without, --insets stays.
  std::optional<ScreenInsets> safeInsets;
  bool operator==(const ScreenMetrics&) const = default;
};

/// One frame of input, as a backend, a replay or the autopilot delivers it.
struct FrameInput {
  bool pointerWentDown = false;  ///< pressed this frame
  bool pointerHeld = false;      ///< down at the end of this frame
  bool pointerWentUp = false;    ///< released this frame
  /// The release was the system's, not the player's (the app lost focus or went to the
  /// background mid-touch): it ends a drag but clicks nothing.
  bool pointerCancelled = false;
  Vector2 pointerPosition{0, 0}; ///< screen pixels, origin at the top left, y down
  std::bitset<static_cast<int>(Key::Count)> keysDown;  ///< went down this frame
  std::bitset<static_cast<int>(Key::Count)> keysHeld;  ///< down at the end of this frame
  bool quitRequested = false;    ///< the window was closed
  /// The app was sent to the background (a phone) or its window lost focus (a desktop) in
  /// this frame: the game pauses and makes sure progress is on disk. Like `quitRequested`,
  /// it comes from the device even while a replay or the autopilot drives the pointer.
  bool appPaused = false;
  /// The app came back to the foreground or regained focus in this frame. The game stays
  /// paused until the player resumes.
  bool appResumed = false;
  /// The app went to the background (a phone; a lost focus does not say it) / came back
  /// to the foreground in this frame: the sound stops until it is back. Like
  /// `quitRequested` they come from the device whatever drives the pointer.
  bool appBackground = false;
  bool appForeground = false;
  /// Sent on the first frame and on every frame where the drawable area changed.
  std::optional<ScreenMetrics> screen;
};

class Input {
 public:
  /// The primary pointer went down / is held / went up in this frame. `button` 0 is the
  /// only button; others always answer false (the game reads only the primary pointer).
  static bool GetMouseButtonDown(int button = 0);
  static bool GetMouseButton(int button = 0);
  static bool GetMouseButtonUp(int button = 0);
  /// Screen pixels, origin top left.
  static Vector2 PointerPosition();
  static bool GetKeyDown(Key key);
  static bool GetKey(Key key);
  /// The app went to the background or lost focus / came back, in this frame.
  static bool AppPaused();
  static bool AppResumed();
  /// The whole frame's input (for the UI system and recorders).
  static const FrameInput& Current();
};
