// The size of the drawable area, its safe-area insets and the display's density, as the
// running engine was told them (the window or the platform, or --screen and --insets
// headless).
#pragma once

/// Safe-area insets in drawable pixels: the edges that a notch, rounded corners or a home
/// bar cover, where the HUD must not go.
struct ScreenInsets {
  int top = 0, right = 0, bottom = 0, left = 0;
  bool operator==(const ScreenInsets&) const = default;
};

class Screen {
 public:
  /// Pixels of the drawable area (the canvas); 1080x1920 headless unless --screen says.
  static int Width();
  static int Height();
  /// Given on the command line (`--insets`) or by the platform; none by default. Never
  /// more than the screen: insets that would leave no safe area are cut to leave a
  /// pixel.
  static ScreenInsets SafeInsets();
  /// Dots per inch of the display the window is on; 0 when unknown (headless, offscreen).
  static float Dpi();
};
