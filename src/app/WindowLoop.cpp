// The frame loop in a window (built with the window backend only).
#include "app/FrameLoop.h"

#include "platform/sdl/SdlRunner.h"

int RunWindowed(Engine& engine, const WindowOptions& options, const InputFilter& filter) {
  SdlPlatform window(options);
  FrameLoop loop;
  loop.input = filter;
  loop.frameTime = options.frameTime;
  loop.frames = options.frames < 0 ? -1 : options.frames;
  return RunFrames(engine, window, loop);
}
