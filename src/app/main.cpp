// tallysnake: the game's executable. Reads the command line, starts the engine with the
// stock services, loads the first scenes and runs frames, headless on a fixed frame time
// or in the window; input comes from the device, a replay or the autopilot, and can be
// recorded. See README.md for the options.
#include "app/CheckScenes.h"
#include "app/CommandLine.h"
#include "app/FrameLoop.h"
#include "app/VerifyLevels.h"
#include "bot/Autopilot.h"
#include "bot/InputRecord.h"
#include "game/RegisterGame.h"
#include "platform/services/Backends.h"
#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/files/SceneFiles.h"
#include "platform/services/Services.h"
#include "ui/DebugMode.h"

#ifdef TALLY_HAVE_SDL
#include "platform/sdl/SdlRunner.h"
#endif

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>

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

int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "tallysnake: %s\n", message.c_str());
  return code;
}

void WriteDump(const std::string& path) {
  nlohmann::json scenes = nlohmann::json::array();
  std::vector<const Scene*> listed;
  for (Scene* scene : SceneManager::LoadedScenes()) {
    listed.push_back(scene);
    scenes.push_back({{"name", scene->Name()}, {"objects", SceneFiles::Dump(*scene).at("objects")}});
  }
  // Objects kept across loads live in a scene of their own that the manager does not
  // list; a developer looking at a run's state wants them too.
  for (Component* component : engine_detail::AllComponentsSnapshot()) {
    const Scene& scene = component->gameObject.GetScene();
    if (std::find(listed.begin(), listed.end(), &scene) != listed.end()) continue;
    listed.push_back(&scene);
    scenes.push_back({{"name", scene.Name()}, {"objects", SceneFiles::Dump(scene).at("objects")}});
  }
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << nlohmann::json{{"scenes", std::move(scenes)}}.dump(1) << "\n";
    if (!out) throw DataError(path + ": cannot write the dump");
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) throw DataError(path + ": cannot write the dump (" + ec.message() + ")");
}

#ifdef TALLY_DEFAULT_GLES
constexpr bool kDefaultGles = true;
#else
constexpr bool kDefaultGles = false;
#endif

/// --check-scenes and --verify-levels: tools for level makers, headless, on their own.
int RunTool(const CommandLine& cl) {
  const char* assets = std::getenv("TALLY_ASSETS_DIR");
  if (cl.checkScenes) {
    EngineConfig config;
    if (assets && *assets) config.assetsFolder = assets;
    config.inMemoryServices = true;
    config.echoLogToStderr = false;
    Engine engine(config);
    return CheckScenes(std::cout) == 0 ? 0 : 1;
  }
  VerifyOptions options;
  if (assets && *assets) options.assetsFolder = assets;
  options.scenes = cl.scenes;
  options.seeds = cl.seeds;
  options.carriedDigit = cl.carried;
  if (cl.seed) options.firstSeed = *cl.seed;
  return VerifyLevels(options, std::cout) == 0 ? 0 : 1;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

int Run(const CommandLine& given) {
  if (given.checkScenes || given.verifyLevels) return RunTool(given);
  CommandLine cl = given;
  std::optional<InputRecord> replay;
  if (!cl.replayFile.empty()) replay = InputRecord::Read(cl.replayFile);
  if (replay) {
    // A replay is only exact on the scenes and frame rate it was made with.
    if (!replay->scenes.empty()) {
      if (!cl.scenesGiven)
        cl.scenes = replay->scenes;
      else if (cl.scenes != replay->scenes)
        throw DataError(cl.replayFile + ": the record was made on the scenes \"" + Joined(replay->scenes) +
                        "\", not \"" + Joined(cl.scenes) + "\"; drop --scene to replay it");
    }
    if (replay->fps && !cl.fpsGiven) cl.fps = *replay->fps;
  }

  EngineConfig config;
  config.headless = cl.headless;
  config.dataFolder = cl.dataDir;
  // TALLY_ASSETS_DIR points a run at another assets folder (tests, level makers' copies).
  if (const char* assets = std::getenv("TALLY_ASSETS_DIR"); assets && *assets) config.assetsFolder = assets;
  config.echoLogToStderr = true;
  if (replay && replay->seed) {
    config.seed = *replay->seed;
    config.seedGiven = true;
  } else if (cl.seed) {
    config.seed = *cl.seed;
    config.seedGiven = true;
  } else if (!cl.recordFile.empty()) {
    // A record must be replayable, so it always carries a concrete seed.
    config.seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    config.seedGiven = true;
  }
  if (replay && replay->screenWidth) {
    config.screenWidth = *replay->screenWidth;
    config.screenHeight = *replay->screenHeight;
  } else if (cl.screenWidth) {
    config.screenWidth = *cl.screenWidth;
    config.screenHeight = *cl.screenHeight;
  }

  if (cl.insets) config.safeInsets = ScreenInsets{(*cl.insets)[0], (*cl.insets)[1], (*cl.insets)[2], (*cl.insets)[3]};

  DebugMode::Set(cl.debug);
  Engine engine(config);
  auto analytics = std::make_unique<CountingAnalytics>(MakeFileAnalyticsBackend(Application::DataFolder()));
  CountingAnalytics& counts = *analytics;
  engine.SetAnalyticsBackend(std::move(analytics));

  for (std::size_t i = 0; i < cl.scenes.size(); ++i)
    engine.LoadSceneNow(cl.scenes[i], i == 0 ? LoadSceneMode::Single : LoadSceneMode::Additive);

  std::optional<InputReplayer> replayer;
  if (replay) replayer.emplace(*replay);
  std::optional<InputRecorder> recorder;
  if (!cl.recordFile.empty()) {
    recorder.emplace();
    recorder->Result().seed = config.seed;
    recorder->Result().screenWidth = config.screenWidth;
    recorder->Result().screenHeight = config.screenHeight;
    recorder->Result().fps = cl.fps;
    recorder->Result().scenes = cl.scenes;
  }
  // The fixed frame time of headless runs; a record notes every frame that took another.
  const float fixedSeconds = 1.0f / static_cast<float>(cl.fps);
  auto frameSeconds = [&](long long frame, float measured) {
    if (replayer) return replayer->FrameSeconds(frame, fixedSeconds);
    if (recorder) recorder->RecordFrameTime(frame, measured, fixedSeconds);
    return measured;
  };
  std::optional<Autopilot> bot;
  if (cl.bot) bot.emplace(config.seed + 1);

  // A record keeps pointer positions in its own screen's pixels (its "screen" line); a
  // window of another size maps them, both ways, so records travel between a window and a
  // headless run.
  const Vector2 recordScreen{static_cast<float>(config.screenWidth), static_cast<float>(config.screenHeight)};
  auto screenPerRecord = [&]() {
    return Vector2{static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())} / recordScreen;
  };
  const std::function<FrameInput(long long, const FrameInput&)> filter = [&](long long frame, const FrameInput& device) {
    FrameInput input = device;
    if (replayer) {
      input = replayer->Next(frame);
      input.pointerPosition *= screenPerRecord();
      input.quitRequested = device.quitRequested;
    } else if (bot) {
      input = bot->Next(frame, device);
    }
    // A replay repeats its record and the autopilot plays on its own: a window losing
    // focus under them must not pause the game and end the run's likeness to its record.
    if (replayer || bot) input.appPaused = input.appResumed = false;
    if (recorder) {
      FrameInput recorded = input;
      recorded.pointerPosition /= screenPerRecord();
      recorder->Record(frame, recorded);
    }
    return input;
  };
  auto levelsDone = [&]() { return cl.levels && counts.won + counts.failed >= *cl.levels; };

  FrameLoop loop;
  loop.input = filter;
  loop.frameTime = frameSeconds;
  loop.done = levelsDone;
  int code = 0;
  long long framesRun = 0;
  if (cl.headless) {
    // Without --frames: a replay runs to its last event, the bot until its levels are
    // done (at most an hour of game time per level), anything else for ten seconds.
    // (a record's frames are bounded, so the sums below cannot overflow)
    loop.frames = 600;
    if (cl.frames)
      loop.frames = *cl.frames;
    else if (replay)
      loop.frames = replay->frames ? *replay->frames : replay->LastFrame() + 2;
    else if (cl.levels)
      loop.frames = 60LL * 3600 * *cl.levels;
    HeadlessPlatform headless(fixedSeconds);
    code = RunFrames(engine, headless, loop, &framesRun);
  } else {
#ifdef TALLY_HAVE_SDL
    WindowOptions options;
    if (cl.screenWidth) {
      options.width = *cl.screenWidth;
      options.height = *cl.screenHeight;
    }
    loop.frames = cl.frames ? *cl.frames : -1;
    options.screenshotPath = cl.screenshotFile;
    options.fontPath = cl.fontPath;
    options.glyphCacheFolder = (Application::DataFolder() / "cache").string();
    options.gles = cl.gles || kDefaultGles;
    // A record is a list of frames; only the fixed frame time replays it as it was made.
    options.fixedFrameTime = !cl.replayFile.empty();
    SdlPlatform window(options);
    code = RunFrames(engine, window, loop, &framesRun);
#else
    return Fail("this build has no window support; run with --headless");
#endif
  }

  if (recorder) {
    recorder->Result().frames = framesRun;
    recorder->Result().Save(cl.recordFile);
  }
  if (!cl.dumpFile.empty()) WriteDump(cl.dumpFile);
  if (cl.bot)
    std::fprintf(stderr, "bot: %d level(s) started, %d won, %d failed in %lld frames\n", counts.started, counts.won,
                 counts.failed, framesRun);
  // Each was logged as it happened and the frames went on; the run as a whole failed.
  if (engine.CallbackErrors() > 0 && code == 0) {
    std::fprintf(stderr, "tallysnake: %d exception(s) escaped the game's callbacks; the first: %s\n",
                 engine.CallbackErrors(), engine.FirstCallbackError().c_str());
    code = 1;
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterGame();
  CommandLine cl;
  try {
    cl = CommandLine::Parse(argc, argv);
  } catch (const UsageError& e) {
    return Fail(e.what(), 2);
  }
  if (cl.help) {
    std::fputs(CommandLine::Usage(), stdout);
    return 0;
  }
  try {
    return Run(cl);
  } catch (const std::exception& e) {
    std::string message = e.what();
    // One line, whatever the message holds.
    for (char& c : message)
      if (c == '\n') c = ' ';
    return Fail(message);
  }
}
