// The one frame loop, headless, in a window and in a browser alike.
#include "app/FrameLoop.h"

#include "platform/engine/Engine.h"

FrameRunner::FrameRunner(Engine& engine, Platform& platform, FrameLoop loop)
    : _engine(engine), _platform(platform), _loop(std::move(loop)) {}

FrameRunner::~FrameRunner() {
  try {
    Finish();
  } catch (...) {
    // A destructor must not throw; the run is over either way.
  }
}

bool FrameRunner::StopRuleHolds() const {
  return (_loop.frames >= 0 && _frame >= _loop.frames) || _engine.QuitRequested() || (_loop.done && _loop.done());
}

bool FrameRunner::Open() {
  if (!_platform.Open()) {
    _stopped = true;
    return false;
  }
  _open = true;
  _engine.SetRenderListWanted(_platform.ShowsPictures());
  // The rules are asked once before the first frame and once after each.
  _stopped = StopRuleHolds();
  return true;
}

bool FrameRunner::Step() {
  if (!_open || _stopped) return false;
  const FrameInput device = _platform.PollInput(_frame);
  // The filters (the autopilot aims by the screen's size) see the screen the frame runs on.
  if (device.screen) _engine.ApplyScreen(*device.screen);
  FrameInput input = _loop.input ? _loop.input(_frame, device) : device;
  // A replay or the autopilot replaces the device's input, but closing the window still
  // closes it, and what the device learned about itself still holds.
  input.quitRequested = input.quitRequested || device.quitRequested;
  input.appBackground = device.appBackground;
  input.appForeground = device.appForeground;
  if (!input.screen) input.screen = device.screen;
  float seconds = _platform.FrameSeconds();
  if (_loop.frameTime) seconds = _loop.frameTime(_frame, seconds);
  const FrameOutput& output = _engine.Frame(seconds, input);
  ++_frame;
  _stopped = StopRuleHolds();
  _platform.Present(output, _stopped);
  return !_stopped;
}

int FrameRunner::Finish() {
  if (!_closed) {
    _closed = true;
    _stopped = true;
    _engine.SetRenderListWanted(false);
    _platform.Close();
  }
  return _platform.ExitCode();
}

int RunFrames(Engine& engine, Platform& platform, const FrameLoop& loop, long long* framesRun) {
  if (framesRun) *framesRun = 0;
  FrameRunner runner(engine, platform, loop);
  if (runner.Open())
    while (runner.Step())
      if (framesRun) *framesRun = runner.FramesRun();
  if (framesRun) *framesRun = runner.FramesRun();
  return runner.Finish();
}
