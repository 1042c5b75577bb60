// tallysnake-soak: plays N levels headless through scripted input (wins, fails, restarts,
// trips through the menus; see bot/SoakScript.h) and reports, every 1,000 levels, what
// the engine holds at a level start (objects, components, tweens, waiting routines), the
// process's resident memory and the processor time those levels took. Exits 1 when the
// script got stuck or an exception escaped the game's callbacks.
//
//   tallysnake-soak [--levels 10000] [--every 1000] [--seed 1]
#include "bot/SoakScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"
#include "game/RegisterGame.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

/// Takes the game's analytics events and keeps none: the memory backend would hold every
/// event of the run, and its growth would read as the game's.
class DiscardingAnalytics final : public AnalyticsBackend {
 public:
  bool IsInitialized() const override { return true; }
  void DesignEvent(std::string_view, float) override {}
  void LevelStarted(int) override {}
};

long long Number(const char* text, const char* option) {
  char* end = nullptr;
  const long long n = std::strtoll(text, &end, 10);
  if (!end || *end || n < 1 || n > 100000000) {
    std::fprintf(stderr, "tallysnake-soak: %s expects a whole number from 1, not \"%s\"\n", option, text);
    std::exit(2);
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterGame();
  long long levels = 10000, every = 1000, seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::puts("usage: tallysnake-soak [--levels 10000] [--every 1000] [--seed 1]");
      return 0;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "tallysnake-soak: %s needs a value (see --help)\n", option.c_str());
      return 2;
    }
    const char* value = argv[++i];
    if (option == "--levels")
      levels = Number(value, "--levels");
    else if (option == "--every")
      every = Number(value, "--every");
    else if (option == "--seed")
      seed = Number(value, "--seed");
    else {
      std::fprintf(stderr, "tallysnake-soak: unknown option \"%s\" (see --help)\n", option.c_str());
      return 2;
    }
  }

  EngineConfig config;
  config.inMemoryServices = true;  // a soak leaves no progress and no analytics behind
  config.echoLogToStderr = false;
  config.seed = static_cast<std::uint64_t>(seed);
  config.seedGiven = true;
  if (const char* assets = std::getenv("TALLY_ASSETS_DIR"); assets && *assets) config.assetsFolder = assets;
  Engine engine(config);
  engine.SetAnalyticsBackend(std::make_unique<DiscardingAnalytics>());
  engine.LoadSceneNow("StartMenuScene");

  SoakScript script;
  // "extra" is the most objects outside the level in play (the main scene, objects kept
  // across loads) that any level start of the block held beyond the first: 0 when
  // nothing is left behind.
  std::printf("%8s %8s %10s %7s %9s %6s %8s %14s  %s\n", "levels", "objects", "components", "tweens", "routines",
              "extra", "RSS MiB", "CPU s/1000 lv", "level in play");
  long long firstOutside = -1;
  long long extra = 0;
  double cpuMark = CpuSeconds();
  long long roundMark = 0;
  bool baselineTaken = false;
  const float dt = 1.0f / 60.0f;
  for (long long frame = 0;; ++frame) {
    engine.Frame(dt, script.Next(frame));
    if (!script.Stuck().empty()) {
      std::fprintf(stderr, "tallysnake-soak: stuck after %lld levels, waiting for %s\n", script.Rounds(),
                   script.Stuck().c_str());
      return 1;
    }
    const long long rounds = script.Rounds();
    if (script.RoundJustStarted() || (!baselineTaken && !script.LevelScene().empty())) {
      // Outside the level in play: a level's own objects go with its scene, and differ
      // from start to start (food too near the snake is dropped).
      long long outside = static_cast<long long>(engine.TakeCensus().objects);
      if (Scene* level = SceneManager::GetSceneByName(script.LevelScene()))
        outside -= static_cast<long long>(level->ObjectCount());
      if (firstOutside < 0) firstOutside = outside;
      extra = std::max(extra, outside - firstOutside);
    }
    // The first level in play is the baseline; then every `every` levels, as each starts.
    const bool sample = baselineTaken ? script.RoundJustStarted() && rounds % every == 0
                                      : !script.LevelScene().empty();
    if (sample) {
      baselineTaken = true;
      const Engine::Census c = engine.TakeCensus();
      const double now = CpuSeconds();
      const long long span = rounds - roundMark;
      const double perThousand = span > 0 ? (now - cpuMark) * 1000.0 / static_cast<double>(span) : 0.0;
      std::printf("%8lld %8zu %10zu %7zu %9zu %6lld %8.1f %14.2f  %s\n", rounds, c.objects, c.components, c.tweens,
                  c.routines, extra, ResidentMiB(), perThousand, script.LevelScene().c_str());
      extra = 0;
      std::fflush(stdout);
      cpuMark = now;
      roundMark = rounds;
    }
    if (rounds >= levels) break;
  }
  if (engine.CallbackErrors() > 0) {
    std::fprintf(stderr, "tallysnake-soak: %d exception(s) escaped the game's callbacks; the first: %s\n",
                 engine.CallbackErrors(), engine.FirstCallbackError().c_str());
    return 1;
  }
  return 0;
}
