// The window backend as a Platform: opens the portrait window and the sound device, turns
// the window's events into each frame's input and presents each frame's output (picture,
// sound, rumble); the frame loop itself is the app's (app/FrameLoop.h). The only
// header of platform/sdl that code outside it includes (src/app and the render tests); it
// exposes no SDL or GL type.
#pragma once

#include "platform/core/Input.h"
#include "platform/engine/Platform.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct WindowOptions {
  int width = 540;    ///< window size in screen coordinates (portrait by default)
  int height = 960;
  int frames = -1;    ///< RunWindowed (app/FrameLoop.h): stop after this many; -1 until closed
  std::string screenshotPath;  ///< write the last frame as a PNG here when set
  std::string fontPath;        ///< overrides the DejaVu Sans Bold path
  /// Draw the render list's Debug::DrawLine lines (the engine collects them while
  /// Debug::SetDebugDraw is on).
  bool debugDraw = false;
  /// Where the baked font atlas is kept between starts (the game: "cache" in the data
  /// folder); "" bakes it at every start.
  std::string glyphCacheFolder;
  /// Ask for an OpenGL ES 3.0 context first (phones have only that); desktop GL 3.3 is
  /// then the fallback. TALLY_GLES=1 in the environment asks the same.
  bool gles = false;
  /// Tests: called at the start of every frame, before the window's events are read, so a
  /// test can push device events (touches, life-cycle events) into the live window.
  std::function<void(long long frame)> beforeEvents;
  /// When set, receives what the window runs on: "OpenGL ES 3.0" or "OpenGL 3.3".
  std::string* contextName = nullptr;
  /// Every frame advances the engine by exactly 1 / target rate, whatever the wall clock
  /// did (still paced to real time in a window), so a replay repeats its headless run.
  bool fixedFrameTime = false;
  /// When set, turns each frame's time step (measured, or fixed) into the one the engine
  /// runs: a replay gives its recorded steps, a recorder notes the measured ones.
  std::function<float(long long frame, float seconds)> frameTime;
  /// When set, every frame's wall time in milliseconds (input, engine frame, drawing,
  /// finishing the GPU work, presenting) is appended here: the benchmarks read it.
  std::vector<double>* frameMilliseconds = nullptr;
  /// When set, every frame's processor time in milliseconds, summed over all the process's
  /// threads (the software rasteriser's included), is appended here. On a shared machine
  /// it moves far less than wall time, so it shows what a change to the drawing costs.
  std::vector<double>* frameCpuMilliseconds = nullptr;
  /// When set, the number of frames put on screen so far. A frame without a camera (a
  /// level still loading under the main scene) is drawn but not shown.
  long long* framesShown = nullptr;
};

/// The window as the frame loop's platform (app/FrameLoop.h runs it). ExitCode() is 0
/// after a clean quit; 1 with one line on stderr when no window, GL context, font or
/// screenshot file can be had. Once an exception has escaped a callback, every frame shows
/// an error panel with its log line.
///
/// Phones' moments: when the app goes to the background (or, on a desktop, the window
/// loses focus) the frame's input says `appPaused`, a held touch is cancelled and the
/// sound stops (`appBackground`); reading events stops there for that frame, so the frame that pauses and
/// saves runs before the system suspends the app. Coming back says `appResumed` and the
/// sound goes on. The system's "terminating" ends the run like closing the window.
/// Portrait is asked for; the drawable size and the display's DPI go into the first
/// frame's input and into every frame's where they changed (Screen::Width, Dpi).
///
/// Frames are paced to Application::TargetFrameRate() with real frame times. Under
/// SDL_VIDEODRIVER=offscreen (no display; screenshots, render tests, benchmarks) nobody
/// watches, so frames run back to back with a fixed frame time of 1 / target rate and a
/// run repeats exactly, as headless runs do. SDL_AUDIODRIVER=dummy (or no audio device)
/// runs silent. TALLY_GLES=1 asks for an OpenGL ES 3.0 context; TALLY_MSAA=N sets the
/// multisampling (default 4 in a window, 0 offscreen).
class SdlPlatform final : public Platform {
 public:
  explicit SdlPlatform(WindowOptions options);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  bool Open() override;
  bool ShowsPictures() const override { return true; }
  FrameInput PollInput(long long frame) override;
  float FrameSeconds() override;
  void Present(const FrameOutput& output, bool last) override;
  void Close() override;
  int ExitCode() const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

/// Opens a hidden window with an OpenGL ES 3.0 (`gles`) or 3.3 core context and compiles
/// every shader of the renderer. Returns an empty string on success, else what failed.
std::string ProbeRendererShaders(bool gles);
