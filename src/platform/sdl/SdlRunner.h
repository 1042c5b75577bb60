// The window backend's entry point: opens the portrait window, installs the SDL audio and
// haptics backends on the engine, and runs frames until the window closes or `frames`
// frames have run. The only header of platform/sdl that code outside it includes (src/app
// and the render tests); it exposes no SDL or GL type.
#pragma once

#include "platform/Input.h"

#include <functional>
#include <string>

class Engine;

struct WindowOptions {
  int width = 540;    ///< window size in screen coordinates (portrait by default)
  int height = 960;
  int frames = -1;    ///< stop after this many frames; -1 runs until the window closes
  std::string screenshotPath;  ///< write the last frame as a PNG here when set
  std::string fontPath;        ///< overrides the DejaVu Sans Bold path
  bool debugDraw = false;      ///< draw Debug::DrawLine lines
};

/// Turns the device's input of a frame into the frame's input (a replay replaces it, a
/// recorder records it, the autopilot adds to it). Identity when empty.
using InputFilter = std::function<FrameInput(long long frame, const FrameInput& device)>;

/// Runs the game in a window. Returns the process exit code (0 on a clean quit).
int RunWindowed(Engine& engine, const WindowOptions& options, const InputFilter& filter);
