// The first frame of the start menu in a window (offscreen, Mesa's software renderer) with
// a warm shader cache: the engine and its scene, the window, the renderer with its
// shaders and font atlas, and one frame on screen. Two variants in one run: "cached:0"
// bakes the glyph atlas as a start without a cache does, "cached:1" reads the atlas the
// previous start left in the data folder's cache. Reported as seconds; fails nothing.
#ifdef TALLY_HAVE_SDL

#include "app/FrameLoop.h"
#include "platform/engine/Engine.h"
#include "platform/sdl/SdlRunner.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int StartMenuFirstFrame(const std::filesystem::path& glyphCache) {
  EngineConfig config;
  config.inMemoryServices = true;
  config.echoLogToStderr = false;
  config.seed = 1;
  config.seedGiven = true;
  Engine engine(config);
  engine.LoadSceneNow("StartMenuScene");
  WindowOptions options;
  options.frames = 1;
  options.glyphCacheFolder = glyphCache.string();
  return RunWindowed(engine, options, {});
}

void FirstFrame(benchmark::State& state) {
  const bool cached = state.range(0) == 1;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tally-bench-glyphs-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  const std::filesystem::path cache = cached ? folder : std::filesystem::path();
  // One start first: the shader cache gets warm, and the cached variant gets its atlas.
  if (StartMenuFirstFrame(cache) != 0) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (StartMenuFirstFrame(cache) != 0) {
      state.SkipWithError("no offscreen GL context");
      break;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total += seconds;
    state.SetIterationTime(seconds);
  }
  std::filesystem::remove_all(folder);
  if (state.iterations() > 0) state.counters["first_frame_s"] = total / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(FirstFrame)->ArgName("cached")->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

#endif
