// tallysnake in a web page: the page (web/index.html) reads the saved data folder back from
// IndexedDB and calls main with the command line from its address; main starts the run and
// hands the frames to the browser's animation-frame callback, one frame a call, so nothing
// blocks and frames follow the display.
#include "app/CommandLine.h"
#include "app/FrameLoop.h"
#include "bot/Autopilot.h"
#include "game/RegisterGame.h"
#include "platform/base/AtomicFile.h"
#include "platform/core/GameObject.h"
#include "platform/engine/Engine.h"
#include "platform/services/Backends.h"
#include "platform/services/Services.h"
#include "platform/sdl/SdlRunner.h"
#include "ui/DebugMode.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

// The page's side (web/index.html defines window.tallyPage).
EM_JS(void, PageFirstFrame, (), { if (window.tallyPage) window.tallyPage.firstFrame(); });
EM_JS(void, PageStopped, (int code), { if (window.tallyPage) window.tallyPage.stopped(code); });
EM_JS(void, PageFlush, (), { if (window.tallyPage) window.tallyPage.flush(); });
// The safe-area insets in CSS pixels (top, right, bottom, left); false while unknown.
EM_JS(int, PageInsets, (int* out), {
  if (!window.tallyPage) return 0;
  const i = window.tallyPage.insets();
  HEAP32[(out >> 2) + 0] = i[0];
  HEAP32[(out >> 2) + 1] = i[1];
  HEAP32[(out >> 2) + 2] = i[2];
  HEAP32[(out >> 2) + 3] = i[3];
  return 1;
});
EM_JS(int, PageInsetsChanged, (), { return window.tallyPage ? window.tallyPage.takeInsetsChange() : 0; });
EM_JS(double, PageCanvasCssHeight, (), { return Module.canvas.getBoundingClientRect().height; });

namespace {

/// Forwards analytics to the file and counts the ends of levels for --bot --levels.
class CountingAnalytics final : public AnalyticsBackend {
 public:
  explicit CountingAnalytics(std::unique_ptr<AnalyticsBackend> inner) : _inner(std::move(inner)) {}
  bool IsInitialized() const override { return _inner->IsInitialized(); }
  void DesignEvent(std::string_view name, float value) override {
    if (name == "LevelCompleted") ++won;
    if (name == "LevelFailed") ++failed;
    _inner->DesignEvent(name, value);
  }
  void LevelStarted(int level) override {
    ++started;
    _inner->LevelStarted(level);
  }
  int won = 0, failed = 0, started = 0;

 private:
  std::unique_ptr<AnalyticsBackend> _inner;
};

struct WebRun {
  CommandLine cl;
  std::unique_ptr<Engine> engine;
  CountingAnalytics* counts = nullptr;
  std::unique_ptr<SdlPlatform> window;
  std::optional<Autopilot> bot;
  FrameLoop loop;
  long long frame = 0;
  bool hidden = false;
  bool goingHidden = false, comingBack = false;
  bool flushWanted = false;
  bool firstShown = false;
  int code = 0;
};

WebRun* g_run = nullptr;
long long g_framesRun = 0;

int Fail(const std::string& message, int code = 1) {
  std::string line = message;
  for (char& c : line)
    if (c == '\n') c = ' ';
  std::fprintf(stderr, "tallysnake: %s\n", line.c_str());
  return code;
}

void Stop(WebRun& run) {
  emscripten_cancel_main_loop();
  run.window->Close();
  int code = run.code != 0 ? run.code : run.window->ExitCode();
  if (run.cl.bot)
    std::fprintf(stderr, "bot: %d level(s) started, %d won, %d failed in %lld frames\n", run.counts->started,
                 run.counts->won, run.counts->failed, run.frame);
  if (run.engine->CallbackErrors() > 0 && code == 0) {
    std::fprintf(stderr, "tallysnake: %d exception(s) escaped the game's callbacks; the first: %s\n",
                 run.engine->CallbackErrors(), run.engine->FirstCallbackError().c_str());
    code = 1;
  }
  PageFlush();
  PageStopped(code);
}

bool StopRules(WebRun& run) {
  return (run.loop.frames >= 0 && run.frame >= run.loop.frames) || run.engine->QuitRequested() ||
         (run.loop.done && run.loop.done());
}

void StepOnce(WebRun& run) {
  FrameInput device = run.window->PollInput(run.frame);
  if (run.goingHidden) {
    device.appPaused = true;
    run.goingHidden = false;
  }
  if (run.comingBack) {
    device.appResumed = true;
    run.comingBack = false;
  }
  if (PageInsetsChanged() && !run.cl.insets) {
    int css[4];
    if (PageInsets(css)) {
      const double cssHeight = PageCanvasCssHeight();
      const float scale = cssHeight > 0 ? static_cast<float>(Screen::Height() / cssHeight) : 1.0f;
      run.engine->SetSafeInsets(ScreenInsets{static_cast<int>(css[0] * scale + 0.5f), static_cast<int>(css[1] * scale + 0.5f),
                                             static_cast<int>(css[2] * scale + 0.5f), static_cast<int>(css[3] * scale + 0.5f)});
    }
  }
  FrameInput input = run.loop.input ? run.loop.input(run.frame, device) : device;
  input.quitRequested = input.quitRequested || device.quitRequested;
  float seconds = run.window->FrameSeconds();
  run.engine->Frame(seconds, input);
  ++run.frame;
  g_framesRun = run.frame;
  const bool stop = StopRules(run);
  run.window->Present(stop);
  if (!run.firstShown) {
    run.firstShown = true;
    PageFirstFrame();
  }
  if (run.flushWanted) {
    run.flushWanted = false;
    PageFlush();
  }
  if (stop) Stop(run);
}

void Frame(void* arg) {
  WebRun& run = *static_cast<WebRun*>(arg);
  try {
    StepOnce(run);
  } catch (const std::exception& e) {
    run.code = Fail(e.what());
    Stop(run);
  }
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* arg) {
  WebRun& run = *static_cast<WebRun*>(arg);
  if (event->hidden && !run.hidden) {
    run.hidden = true;
    run.goingHidden = true;
    // The browser stops the animation frames of a hidden page: the frame that pauses and
    // saves runs now, not when the player comes back.
    Frame(arg);
  } else if (!event->hidden && run.hidden) {
    run.hidden = false;
    run.comingBack = true;
  }
  return EM_FALSE;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int tally_frames() { return static_cast<int>(g_framesRun); }

int main(int argc, char** argv) {
  RegisterGame();
  auto run = std::make_unique<WebRun>();
  try {
    run->cl = CommandLine::Parse(argc, argv);
  } catch (const UsageError& e) {
    PageStopped(Fail(e.what(), 2));
    return 2;
  }
  CommandLine& cl = run->cl;
  if (cl.help) {
    std::fputs(CommandLine::Usage(), stdout);
    PageStopped(0);
    return 0;
  }
  try {
    AtomicFile::SetSavedListener([r = run.get()](const std::filesystem::path&) { r->flushWanted = true; });
    EngineConfig config;
    config.dataFolder = cl.dataDir;
    config.echoLogToStderr = true;
    if (cl.seed) {
      config.seed = *cl.seed;
      config.seedGiven = true;
    }
    if (cl.insets) config.safeInsets = ScreenInsets{(*cl.insets)[0], (*cl.insets)[1], (*cl.insets)[2], (*cl.insets)[3]};
    DebugMode::Set(cl.debug);
    run->engine = std::make_unique<Engine>(config);
    auto analytics = std::make_unique<CountingAnalytics>(MakeFileAnalyticsBackend(Application::DataFolder()));
    run->counts = analytics.get();
    run->engine->SetAnalyticsBackend(std::move(analytics));
    for (std::size_t i = 0; i < cl.scenes.size(); ++i)
      run->engine->LoadSceneNow(cl.scenes[i], i == 0 ? LoadSceneMode::Single : LoadSceneMode::Additive);
    if (cl.bot) run->bot.emplace(config.seed + 1);
    WebRun* r = run.get();
    run->loop.input = [r](long long frame, const FrameInput& device) {
      FrameInput input = r->bot ? r->bot->Next(frame, device) : device;
      if (r->bot) input.appPaused = input.appResumed = false;
      return input;
    };
    run->loop.done = [r]() { return r->cl.levels && r->counts->won + r->counts->failed >= *r->cl.levels; };
    run->loop.frames = cl.frames ? *cl.frames : -1;
    WindowOptions options;
    options.fontPath = cl.fontPath;
    options.glyphCacheFolder = (Application::DataFolder() / "cache").string();
    options.gles = true;
    run->window = std::make_unique<SdlPlatform>(options);
    if (!run->window->Open(*run->engine)) {
      PageStopped(run->window->ExitCode());
      return run->window->ExitCode();
    }
  } catch (const std::exception& e) {
    PageStopped(Fail(e.what()));
    return 1;
  }
  g_run = run.release();
  emscripten_set_visibilitychange_callback(g_run, EM_FALSE, OnVisibility);
  emscripten_set_main_loop_arg(Frame, g_run, 0, false);
  return 0;
}
