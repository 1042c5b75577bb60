// tallysnake in a web page. The page (web/index.html) reads the saved data folder back
// from IndexedDB and calls main with the command line from its address; main starts the
// run as the desktop does and hands its frames to the browser's animation-frame callback,
// one frame a call, so nothing blocks and frames follow the display. What the page learns
// about itself (hidden or shown again, its safe-area insets) reaches the game as the
// device's input, and every save is copied back to IndexedDB.
#include "app/CommandLine.h"
#include "app/FrameLoop.h"
#include "app/GameRun.h"
#include "game/RegisterGame.h"
#include "platform/base/AtomicFile.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"
#include "platform/sdl/SdlRunner.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The page's side: window.tallyPage in web/index.html.
EM_JS(void, PageFirstFrame, (), { window.tallyPage.firstFrame(); });
EM_JS(void, PageStopped, (int code), { window.tallyPage.stopped(code); });
EM_JS(void, PageFlush, (), { window.tallyPage.flush(); });
// True once after the page's size or orientation changed (the insets may have too).
EM_JS(int, PageInsetsChanged, (), { return window.tallyPage.takeInsetsChange(); });
// The safe-area insets (top, right, bottom, left) in drawable pixels of a canvas
// `drawableHeight` pixels high.
EM_JS(void, PageInsets, (int drawableHeight, int* out), {
  const css = window.tallyPage.insets();
  const high = Module.canvas.getBoundingClientRect().height;
  const scale = high > 0 ? drawableHeight / high : window.devicePixelRatio;
  for (let i = 0; i < 4; i++) HEAP32[(out >> 2) + i] = Math.round(css[i] * scale);
});

namespace {

int Fail(const std::string& message, int code = 1) {
  std::string line = message;
  // One line, whatever the message holds.
  for (char& c : line)
    if (c == '\n') c = ' ';
  std::fprintf(stderr, "tallysnake: %s\n", line.c_str());
  return code;
}

/// The page around the device: a hidden page is an app sent to the background (the game
/// pauses, saves and goes quiet), a page shown again one back in the foreground; the page's
/// safe-area insets go with the screen's size unless the command line set them.
class PagePlatform final : public Platform {
 public:
  PagePlatform(Platform& inner, bool pageInsets) : _inner(inner), _pageInsets(pageInsets) {}
  bool Open() override { return _inner.Open(); }
  bool ShowsPictures() const override { return _inner.ShowsPictures(); }
  FrameInput PollInput(long long frame) override {
    FrameInput device = _inner.PollInput(frame);
    if (device.screen) _screen = *device.screen;
    if (_hiding) {
      _hiding = false;
      device.appPaused = device.appBackground = true;
    }
    if (_showing) {
      _showing = false;
      device.appResumed = device.appForeground = true;
    }
    const bool changed = PageInsetsChanged() != 0;
    if (_pageInsets && _screen.width > 0 && (changed || device.screen)) {
      int i[4];
      PageInsets(_screen.height, i);
      const ScreenInsets insets{i[0], i[1], i[2], i[3]};
      if (device.screen || !_screen.safeInsets || *_screen.safeInsets != insets) {
        _screen.safeInsets = insets;
        device.screen = _screen;
      }
    }
    return device;
  }
  float FrameSeconds() override {
    _logicStart = emscripten_get_now();
    return _inner.FrameSeconds();
  }
  void Present(const FrameOutput& output, bool last) override {
    // From the frame's time step to its output: the filters (the autopilot) and the
    // engine's frame, without the events before or the drawing after.
    if (_logicMs.size() < kMaxSamples) _logicMs.push_back(static_cast<float>(emscripten_get_now() - _logicStart));
    _inner.Present(output, last);
  }
  void Close() override { _inner.Close(); }
  int ExitCode() const override { return _inner.ExitCode(); }

  void Hidden() { _hiding = true; _showing = false; }
  void Shown() { _showing = true; }
  const std::vector<float>& LogicMilliseconds() const { return _logicMs; }

 private:
  static constexpr std::size_t kMaxSamples = 1 << 20;
  Platform& _inner;
  bool _pageInsets;
  ScreenMetrics _screen;
  bool _hiding = false, _showing = false;
  double _logicStart = 0;
  std::vector<float> _logicMs;
};

struct WebRun {
  std::unique_ptr<GameRun> run;
  std::unique_ptr<Platform> device;
  std::unique_ptr<PagePlatform> page;
  std::unique_ptr<FrameRunner> runner;
  bool headless = false;
  bool hidden = false;
  bool flushWanted = false;
  bool firstShown = false;
  bool over = false;
};

WebRun* g_web = nullptr;

/// The run is over: `failed` is the exit code of an error that ended it (then, as on the
/// desktop, nothing of the after-run is done), else 0.
void End(WebRun& web, int failed) {
  web.over = true;
  emscripten_cancel_main_loop();
  int code = web.runner->Finish();
  if (failed != 0) {
    code = failed;
  } else {
    try {
      code = web.run->AfterRun(code, web.runner->FramesRun());
    } catch (const std::exception& e) {
      code = Fail(e.what());
    }
  }
  PageFlush();
  PageStopped(code);
}

void StepOnce(WebRun& web) {
  const bool more = web.runner->Step();
  if (!web.firstShown) {
    web.firstShown = true;
    PageFirstFrame();
    // What the start did to the data folder (made it, set a damaged file aside) is kept
    // even if no save follows.
    web.flushWanted = true;
  }
  if (web.flushWanted) {
    web.flushWanted = false;
    PageFlush();
  }
  if (!more) End(web, 0);
}

void Frame(void* arg) {
  WebRun& web = *static_cast<WebRun*>(arg);
  if (web.over) return;
  try {
    if (!web.headless) {
      StepOnce(web);
    } else {
      // Nobody watches a headless run: as many frames as fit in a few milliseconds, so
      // the page stays responsive and the run is not held to the display's rate.
      const double until = emscripten_get_now() + 12;
      while (!web.over && emscripten_get_now() < until) StepOnce(web);
    }
  } catch (const std::exception& e) {
    End(web, Fail(e.what()));
  }
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* arg) {
  WebRun& web = *static_cast<WebRun*>(arg);
  if (web.over) return EM_FALSE;
  if (event->hidden && !web.hidden) {
    web.hidden = true;
    web.page->Hidden();
    // A hidden page gets no more animation frames: the frame that pauses and saves runs
    // now, not when the player comes back.
    Frame(arg);
  } else if (!event->hidden && web.hidden) {
    web.hidden = false;
    web.page->Shown();
  }
  return EM_FALSE;
}

}  // namespace

// For the tests and the measurements (web/tests): frames run so far, and the logic time of
// frame `i` in milliseconds.
extern "C" EMSCRIPTEN_KEEPALIVE int tally_frames() {
  return g_web && g_web->runner ? static_cast<int>(g_web->runner->FramesRun()) : 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE int tally_logic_count() {
  return g_web && g_web->page ? static_cast<int>(g_web->page->LogicMilliseconds().size()) : 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE float tally_logic_ms(int i) {
  if (!g_web || !g_web->page || i < 0 || i >= tally_logic_count()) return -1;
  return g_web->page->LogicMilliseconds()[static_cast<std::size_t>(i)];
}

int main(int argc, char** argv) {
  RegisterGame();
  CommandLine cl;
  try {
    cl = CommandLine::Parse(argc, argv);
  } catch (const UsageError& e) {
    PageStopped(Fail(e.what(), 2));
    return 2;
  }
  if (cl.help) {
    std::fputs(CommandLine::Usage(), stdout);
    PageStopped(0);
    return 0;
  }
  if (cl.checkScenes || cl.verifyLevels) {
    PageStopped(Fail("--check-scenes and --verify-levels are tools for the desktop build", 2));
    return 2;
  }
  auto web = std::make_unique<WebRun>();
  try {
    // Every save the desktop makes is copied to IndexedDB at the end of its frame.
    AtomicFile::SetSavedListener([w = web.get()](const std::filesystem::path&) { w->flushWanted = true; });
    web->run = std::make_unique<GameRun>(cl);
    const CommandLine& options = web->run->Options();
    web->headless = options.headless;
    if (options.headless) {
      web->device = std::make_unique<HeadlessPlatform>(web->run->FixedSeconds());
    } else {
      WindowOptions window;
      window.fontPath = options.fontPath;
      window.glyphCacheFolder = (Application::DataFolder() / "cache").string();
      // WebGL 2 is OpenGL ES 3.0.
      window.gles = true;
      window.fixedFrameTime = !options.replayFile.empty();
      window.screenshotPath = options.screenshotFile;
      web->device = std::make_unique<SdlPlatform>(window);
    }
    web->page = std::make_unique<PagePlatform>(*web->device, !options.insets);
    web->runner = std::make_unique<FrameRunner>(web->run->GetEngine(), *web->page, web->run->Loop(options.headless));
    if (!web->runner->Open()) {
      const int code = web->runner->Finish();
      PageStopped(code);
      return code;
    }
  } catch (const std::exception& e) {
    PageStopped(Fail(e.what()));
    return 1;
  }
  g_web = web.release();
  emscripten_set_visibilitychange_callback(g_web, EM_FALSE, OnVisibility);
  emscripten_set_main_loop_arg(Frame, g_web, 0, false);
  return 0;
}
