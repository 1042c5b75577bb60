// One run of the game: its configuration, engine, frame loop and what follows the frames.
#include "app/GameRun.h"

#include "bot/Autopilot.h"
#include "bot/InputRecord.h"
#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/files/SceneFiles.h"
#include "platform/services/Backends.h"
#include "platform/services/Services.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include <unistd.h>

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

/// The process's resident memory in MiB, or a negative number where /proc is not there.
double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = -1;
  statm >> pages >> resident;
  if (!statm || resident < 0) return -1;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

/// The command line with what the record implies, and the engine's configuration.
EngineConfig Configure(CommandLine& cl, const std::optional<InputRecord>& replay) {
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
  config.debug = cl.debug;
  return config;
}

}  // namespace

struct GameRun::State {
  CommandLine cl;
  std::optional<InputRecord> replay;
  EngineConfig config;
  std::unique_ptr<Engine> engine;
  CountingAnalytics* counts = nullptr;
  std::optional<InputReplayer> replayer;
  std::optional<InputRecorder> recorder;
  std::optional<Autopilot> bot;
  float fixedSeconds = 1.0f / 60;
  bool headless = true;
  int censusAt = 0;  ///< the level starts counted at the last look for --census
  std::optional<int> censusDue;  ///< frames to the next census line

  Vector2 RecordScreen() const {
    return Vector2{static_cast<float>(config.screenWidth), static_cast<float>(config.screenHeight)};
  }

  FrameInput Filter(long long frame, const FrameInput& device) {
    // A record keeps pointer positions in its own screen's pixels (its "screen" line); a
    // screen of another size maps them, both ways, so records travel between a window and
    // a headless run.
    const Vector2 now{static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
    FrameInput input = device;
    if (replayer) {
      input = replayer->Next(frame);
      // Headless, the recorded screen comes back as it changed; a window keeps its own.
      if (!headless) input.screen.reset();
      const Vector2 screen = input.screen ? Vector2{static_cast<float>(input.screen->width),
                                                    static_cast<float>(input.screen->height)}
                                          : now;
      input.pointerPosition *= screen / RecordScreen();
      input.quitRequested = device.quitRequested;
    } else if (bot) {
      input = bot->Next(frame, device);
    }
    // A replay repeats its record and the autopilot plays on its own: a window losing
    // focus under them must not pause the game and end the run's likeness to its record.
    if (replayer || bot) input.appPaused = input.appResumed = false;
    if (recorder) {
      if (device.screen) recorder->RecordScreen(frame, *device.screen);
      FrameInput recorded = input;
      recorded.pointerPosition /= now / RecordScreen();
      recorder->Record(frame, recorded);
    }
    return input;
  }
};

std::string CensusLine(int levelStarts, int storedLevel, const std::string& scene, const Engine::Census& census,
                       std::size_t sceneObjects, double residentMiB, double cpuSeconds) {
  char rss[32] = "-";
  if (residentMiB >= 0) std::snprintf(rss, sizeof rss, "%.1f MiB", residentMiB);
  const std::size_t outside = census.objects > sceneObjects ? census.objects - sceneObjects : 0;
  char text[320];
  std::snprintf(text, sizeof text,
                "census: %d level start(s), stored level %d, %s: %zu objects (%zu outside it), %zu components, "
                "%zu tweens, %zu routines, RSS %s, CPU %.2f s",
                levelStarts, storedLevel, scene.c_str(), census.objects, outside, census.components, census.tweens,
                census.routines, rss, cpuSeconds);
  return text;
}

GameRun::GameRun(const CommandLine& given) : _state(std::make_unique<State>()) {
  State& s = *_state;
  s.cl = given;
  if (!s.cl.replayFile.empty()) s.replay = InputRecord::Read(s.cl.replayFile);
  s.config = Configure(s.cl, s.replay);
  const CommandLine& cl = s.cl;

  s.engine = std::make_unique<Engine>(s.config);
  Engine& engine = *s.engine;
  auto analytics = std::make_unique<CountingAnalytics>(MakeFileAnalyticsBackend(Application::DataFolder()));
  s.counts = analytics.get();
  engine.SetAnalyticsBackend(std::move(analytics));

  for (std::size_t i = 0; i < cl.scenes.size(); ++i)
    engine.LoadSceneNow(cl.scenes[i], i == 0 ? LoadSceneMode::Single : LoadSceneMode::Additive);

  if (s.replay) s.replayer.emplace(*s.replay);
  if (!cl.recordFile.empty()) {
    s.recorder.emplace();
    s.recorder->Result().seed = s.config.seed;
    s.recorder->Result().screenWidth = s.config.screenWidth;
    s.recorder->Result().screenHeight = s.config.screenHeight;
    s.recorder->Result().fps = cl.fps;
    s.recorder->Result().scenes = cl.scenes;
  }
  // The fixed frame time of headless runs; a record notes every frame that took another.
  s.fixedSeconds = 1.0f / static_cast<float>(cl.fps);
  if (cl.bot) s.bot.emplace(s.config.seed + 1);
}

GameRun::~GameRun() = default;

const CommandLine& GameRun::Options() const { return _state->cl; }
const EngineConfig& GameRun::Config() const { return _state->config; }
Engine& GameRun::GetEngine() { return *_state->engine; }
float GameRun::FixedSeconds() const { return _state->fixedSeconds; }

FrameLoop GameRun::Loop(bool headless) {
  State& s = *_state;
  s.headless = headless;
  FrameLoop loop;
  loop.input = [&s](long long frame, const FrameInput& device) { return s.Filter(frame, device); };
  loop.frameTime = [&s](long long frame, float measured) {
    if (s.replayer) return s.replayer->FrameSeconds(frame, s.fixedSeconds);
    if (s.recorder) s.recorder->RecordFrameTime(frame, measured, s.fixedSeconds);
    return measured;
  };
  loop.done = [&s]() {
    // Taken a frame after the level-start event: the first level is announced as its
    // load is asked for, the later ones once loaded, and each census should see a whole level.
    if (s.cl.census && s.censusDue && --*s.censusDue == 0) {
      s.censusDue.reset();
      std::fprintf(stderr, "%s\n",
                   CensusLine(s.censusAt, PrefsWrapper::Level(), SceneManager::GetActiveScene().Name(),
                              s.engine->TakeCensus(), SceneManager::GetActiveScene().ObjectCount(), ResidentMiB(),
                              static_cast<double>(std::clock()) / CLOCKS_PER_SEC)
                       .c_str());
    }
    if (s.cl.census && s.counts->started != s.censusAt) {
      s.censusAt = s.counts->started;
      if (s.censusAt == 1 || s.censusAt % *s.cl.census == 0) s.censusDue = 2;
    }
    return s.cl.levels && s.counts->won + s.counts->failed >= *s.cl.levels;
  };
  const CommandLine& cl = s.cl;
  if (headless) {
    // Without --frames: a replay runs to its last event, the bot until its levels are
    // done (at most an hour of game time per level), anything else for ten seconds.
    // (a record's frames are bounded, so the sums below cannot overflow)
    loop.frames = 600;
    if (cl.frames)
      loop.frames = *cl.frames;
    else if (s.replay)
      loop.frames = s.replay->frames ? *s.replay->frames : s.replay->LastFrame() + 2;
    else if (cl.levels)
      loop.frames = 60LL * 3600 * *cl.levels;
  } else {
    loop.frames = cl.frames ? *cl.frames : -1;
  }
  return loop;
}

int GameRun::AfterRun(int platformCode, long long framesRun) {
  State& s = *_state;
  const CommandLine& cl = s.cl;
  Engine& engine = *s.engine;
  int code = platformCode;
  if (s.recorder) {
    s.recorder->Result().frames = framesRun;
    s.recorder->Result().Save(cl.recordFile);
  }
  if (!cl.dumpFile.empty()) WriteDump(cl.dumpFile);
  if (cl.bot)
    std::fprintf(stderr, "bot: %d level(s) started, %d won, %d failed in %lld frames\n", s.counts->started,
                 s.counts->won, s.counts->failed, framesRun);
  // Each was logged as it happened and the frames went on; the run as a whole failed.
  if (engine.CallbackErrors() > 0 && code == 0) {
    std::fprintf(stderr, "tallysnake: %d exception(s) escaped the game's callbacks; the first: %s\n",
                 engine.CallbackErrors(), engine.FirstCallbackError().c_str());
    code = 1;
  }
  return code;
}
