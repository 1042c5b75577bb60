// A whole level played by the autopilot, headless, from Main's first frame to the level's
// end: game seconds per wall second (goal: at least 1,000) and the 99th percentile of one
// frame's logic time (goal: under 1 ms). Several seeds, so the level's random draws vary.
#include "bot/Autopilot.h"
#include "platform/core/GameObject.h"
#include "platform/engine/Engine.h"
#include "platform/services/Backends.h"
#include "platform/services/Services.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr long long kMostFrames = 60LL * 180;  // a level the bot cannot end counts as 3 minutes

struct Played {
  long long frames = 0;
  double wallSeconds = 0;
  bool ended = false, won = false;
};

Played PlayOneLevel(std::uint64_t seed, std::vector<double>& frameMs, bool renderList = false) {
  EngineConfig config;
  config.inMemoryServices = true;
  config.echoLogToStderr = false;
  config.seed = seed;
  config.seedGiven = true;
  Engine engine(config);
  Random::InitState(seed);
  auto analytics = std::make_unique<MemoryAnalyticsBackend>();
  MemoryAnalyticsBackend& events = *analytics;
  engine.SetAnalyticsBackend(std::move(analytics));
  engine.LoadSceneNow("Main", LoadSceneMode::Single);
  engine.SetRenderListWanted(renderList);
  Autopilot bot(seed + 1);

  Played played;
  for (long long frame = 0; frame < kMostFrames && !played.ended; ++frame) {
    const FrameInput input = bot.Next(frame, FrameInput{});
    const auto t0 = std::chrono::steady_clock::now();
    engine.Frame(kFrame, input);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    played.wallSeconds += seconds;
    frameMs.push_back(seconds * 1e3);
    played.frames = frame + 1;
    for (const auto& e : events.events) {
      if (e.name == "LevelCompleted") played.won = played.ended = true;
      if (e.name == "LevelFailed") played.ended = true;
    }
  }
  return played;
}

void BM_AutopilotPlaysALevel(benchmark::State& state) {
  std::vector<double> frameMs;
  frameMs.reserve(static_cast<std::size_t>(kMostFrames) * 4);
  long long frames = 0, won = 0, ended = 0, levels = 0;
  double wall = 0;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    const Played p = PlayOneLevel(seed++, frameMs);
    frames += p.frames;
    wall += p.wallSeconds;
    won += p.won;
    ended += p.ended;
    ++levels;
  }
  std::sort(frameMs.begin(), frameMs.end());
  const auto at = [&](double q) { return frameMs[static_cast<std::size_t>(q * static_cast<double>(frameMs.size() - 1))]; };
  state.counters["game_s_per_wall_s"] = static_cast<double>(frames) * kFrame / wall;  // goal >= 1000
  state.counters["p99_frame_ms"] = at(0.99);                                          // goal < 1
  state.counters["median_frame_ms"] = at(0.5);
  state.counters["game_s_per_level"] = static_cast<double>(frames) * kFrame / static_cast<double>(levels);
  state.counters["won"] = static_cast<double>(won);
  state.counters["ended"] = static_cast<double>(ended);
}
BENCHMARK(BM_AutopilotPlaysALevel)->Iterations(4)->Unit(benchmark::kMillisecond);

// The native side of the browser build's figure (tools/web.sh measure): level 1, seed 1,
// as the page plays it with `--bot --levels 1 --seed 1`, once without pictures (as
// `--headless`) and once with the render list built, as a window or the page builds it.
void BM_AutopilotLevel1Seed1(benchmark::State& state) {
  std::vector<double> frameMs;
  long long frames = 0;
  for (auto _ : state) {
    frameMs.clear();
    frames = PlayOneLevel(1, frameMs, state.range(0) != 0).frames;
  }
  std::sort(frameMs.begin(), frameMs.end());
  const auto at = [&](double q) { return frameMs[static_cast<std::size_t>(q * static_cast<double>(frameMs.size() - 1))]; };
  state.counters["median_frame_ms"] = at(0.5);
  state.counters["p99_frame_ms"] = at(0.99);
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_AutopilotLevel1Seed1)->ArgName("render_list")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
