// The game's one frame loop, over a Platform (a window, or headless): the stop rules, and
// where the frame's input and time step pass through a replay, a recorder or the autopilot.
#pragma once

#include "platform/core/Input.h"
#include "platform/engine/Platform.h"

#include <functional>

class Engine;

/// Turns the device's input of a frame into the frame's input (a replay replaces it, a
/// recorder records it, the autopilot adds to it). Identity when empty.
using InputFilter = std::function<FrameInput(long long frame, const FrameInput& device)>;
/// Turns the platform's time step of a frame into the one the engine runs (a replay gives
/// its recorded steps, a recorder notes the measured ones). Identity when empty.
using FrameTimeFilter = std::function<float(long long frame, float seconds)>;

struct FrameLoop {
  InputFilter input;
  FrameTimeFilter frameTime;
  /// Stop after this many frames; -1: until a quit.
  long long frames = -1;
  /// Stop once this says so (checked before every frame; --levels).
  std::function<bool()> done;
};

/// Opens the platform, runs frames until a stop rule holds (the frame count, a quit
/// asked by the device, the game or the input, or `done`), closes the platform and
/// returns its exit code. Frames run counts the frames that ran.
int RunFrames(Engine& engine, Platform& platform, const FrameLoop& loop, long long* framesRun = nullptr);

#ifdef TALLY_HAVE_SDL
struct WindowOptions;
/// The game in a window (platform/sdl/SdlRunner.h says how it behaves): RunFrames over an
/// SdlPlatform with the options' frame count and frame-time filter.
int RunWindowed(Engine& engine, const WindowOptions& options, const InputFilter& filter);
#endif
