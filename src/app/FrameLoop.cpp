// The one frame loop, headless and in a window alike.
#include "app/FrameLoop.h"

#include "platform/engine/Engine.h"

int RunFrames(Engine& engine, Platform& platform, const FrameLoop& loop, long long* framesRun) {
  long long frame = 0;
  if (framesRun) *framesRun = 0;
  // However the run ends (a strict-mode exception from a test included), the platform
  // closes and the engine gets its headless backends back.
  struct CloseOnExit {
    Platform& platform;
    ~CloseOnExit() { platform.Close(); }
  } closer{platform};
  if (!platform.Open(engine)) return platform.ExitCode();
  auto stopRules = [&] {
    return (loop.frames >= 0 && frame >= loop.frames) || engine.QuitRequested() || (loop.done && loop.done());
  };
  bool stop = stopRules();
  while (!stop) {
    const FrameInput device = platform.PollInput(frame);
    FrameInput input = loop.input ? loop.input(frame, device) : device;
    // A replay or the autopilot replaces the device's input, but closing the window
    // still closes it.
    input.quitRequested = input.quitRequested || device.quitRequested;
    float seconds = platform.FrameSeconds();
    if (loop.frameTime) seconds = loop.frameTime(frame, seconds);
    engine.Frame(seconds, input);
    ++frame;
    if (framesRun) *framesRun = frame;
    stop = stopRules();
    platform.Present(stop);
  }
  return platform.ExitCode();
}
