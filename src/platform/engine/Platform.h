// What the one frame loop (src/app) needs from the device it runs on: open it, poll a
// frame's input, say how long the frame was, present what the frame made, close it. The
// device never holds the engine: what it learns (screen size, DPI, going to the
// background) goes into the input, and what it shows, plays and rumbles comes in the
// frame's output. The window (platform/sdl) is one; HeadlessPlatform, for runs nobody
// watches, is the other.
#pragma once

#include "platform/core/Input.h"
#include "platform/engine/FrameOutput.h"

class Platform {
 public:
  virtual ~Platform() = default;
  /// Prepares the device (a window opens, its sound device too). False when it cannot;
  /// ExitCode() then says what the run returns.
  virtual bool Open() = 0;
  /// True when Present shows pictures, so the frames must build their render lists.
  virtual bool ShowsPictures() const { return false; }
  /// The device's input for frame `frame` (0 first). The first frame's and every frame
  /// after a change of the drawable area carry `screen`.
  virtual FrameInput PollInput(long long frame) = 0;
  /// Real seconds the frame stands for: measured, or a fixed step where nobody watches.
  virtual float FrameSeconds() = 0;
  /// Draws, plays and rumbles `output`, then waits until the next frame is due; `last`:
  /// the run ends after it (a window takes its screenshot then).
  virtual void Present(const FrameOutput& output, bool last) = 0;
  /// Lets go of the device. Safe to call more than once; the destructor calls it too.
  virtual void Close() = 0;
  /// 0 after a clean run; 1 when opening or presenting failed (a line on stderr said why).
  virtual int ExitCode() const = 0;
};

/// No device: no input, a fixed frame time, nothing to show, play or rumble.
class HeadlessPlatform final : public Platform {
 public:
  explicit HeadlessPlatform(float frameSeconds) : _frameSeconds(frameSeconds) {}
  bool Open() override { return true; }
  FrameInput PollInput(long long) override { return {}; }
  float FrameSeconds() override { return _frameSeconds; }
  void Present(const FrameOutput&, bool) override {}
  void Close() override {}
  int ExitCode() const override { return 0; }

 private:
  float _frameSeconds;
};
