// What the one frame loop (src/app) needs from the device it runs on: open it for an
// engine, poll a frame's input, say how long the frame was, present it, close it. The
// window (platform/sdl) is one; HeadlessPlatform, for runs nobody watches, is the other.
#pragma once

#include "platform/core/Input.h"

class Engine;

class Platform {
 public:
  virtual ~Platform() = default;
  /// Prepares the device for `engine` (a window opens, its sound and haptics backends go
  /// in). False when it cannot; ExitCode() then says what the run returns.
  virtual bool Open(Engine& engine) = 0;
  /// The device's input for frame `frame` (0 first).
  virtual FrameInput PollInput(long long frame) = 0;
  /// Real seconds the frame stands for: measured, or a fixed step where nobody watches.
  virtual float FrameSeconds() = 0;
  /// Shows the frame just run and waits until the next one is due; `last`: the run ends
  /// after it (a window takes its screenshot then).
  virtual void Present(bool last) = 0;
  /// Gives the engine back its headless backends and lets go of the device. Safe to call
  /// more than once; the destructor calls it too.
  virtual void Close() = 0;
  /// 0 after a clean run; 1 when opening or presenting failed (a line on stderr said why).
  virtual int ExitCode() const = 0;
};

/// No device: no input, a fixed frame time, nothing to show.
class HeadlessPlatform final : public Platform {
 public:
  explicit HeadlessPlatform(float frameSeconds) : _frameSeconds(frameSeconds) {}
  bool Open(Engine&) override { return true; }
  FrameInput PollInput(long long) override { return {}; }
  float FrameSeconds() override { return _frameSeconds; }
  void Present(bool) override {}
  void Close() override {}
  int ExitCode() const override { return 0; }

 private:
  float _frameSeconds;
};
