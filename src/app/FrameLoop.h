// The game's one frame loop, over a Platform (a window, a browser page, or headless): the
// stop rules, and where the frame's input and time step pass through a replay, a recorder
// or the autopilot. A desktop runs it to the end at once (RunFrames); a browser calls
// FrameRunner::Step once per animation frame.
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

/// One run of frames on one platform. The stop rules: the frame count, a quit asked by the
/// device, the game or the input, or `done`.
class FrameRunner {
 public:
  FrameRunner(Engine& engine, Platform& platform, FrameLoop loop);
  /// Closes the platform if Finish did not (a strict-mode exception from a test included).
  ~FrameRunner();
  FrameRunner(const FrameRunner&) = delete;
  FrameRunner& operator=(const FrameRunner&) = delete;

  /// Opens the platform; false when it cannot (Finish then gives the exit code).
  bool Open();
  /// One frame: poll, filter, run the engine's frame, present it. False once a stop rule
  /// holds: after presenting the last frame with `last` set, or at once when one held
  /// before the frame (nothing runs then).
  bool Step();
  /// Closes the platform and returns its exit code. Safe to call more than once.
  int Finish();
  long long FramesRun() const { return _frame; }

 private:
  bool StopRuleHolds() const;

  Engine& _engine;
  Platform& _platform;
  FrameLoop _loop;
  long long _frame = 0;
  bool _open = false;
  bool _stopped = false;
  bool _closed = false;
};

/// Open(); while (Step()) {}; Finish(): the desktop, headless runs and tests. Frames run
/// counts the frames that ran.
int RunFrames(Engine& engine, Platform& platform, const FrameLoop& loop, long long* framesRun = nullptr);

#ifdef TALLY_HAVE_SDL
struct WindowOptions;
/// The game in a window (platform/sdl/SdlRunner.h says how it behaves): RunFrames over an
/// SdlPlatform with the options' frame count and frame-time filter.
int RunWindowed(Engine& engine, const WindowOptions& options, const InputFilter& filter);
#endif
