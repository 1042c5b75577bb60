// Frame time of the window backend on Mesa's software renderer at 540x960: a level-sized
// scene (a stage on water, sixty wallets with digits, shadows and outlines, a HUD, a
// particle burst) and a stress scene with ten times the objects. Each run first draws
// warm-up frames (a cold shader cache makes the first frames slow), then measures every
// frame and reports the median and the 99th percentile against the 16.7 ms budget.
// The "/cores:2" variants pin the process (and llvmpipe's threads) to two cores.
// TALLY_BENCH_SHOTS=DIR writes the last frame of each run there as a PNG.
// cpu_ms is the median processor time of a frame summed over all threads (llvmpipe's
// included): on a busy shared machine it is the steadier figure to compare changes by.
#ifdef TALLY_HAVE_SDL

#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Render.h"
#include "platform/core/Transform.h"
#include "platform/ui/UI.h"
#include "app/FrameLoop.h"
#include "platform/sdl/SdlRunner.h"

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kBudgetMs = 1000.0 / 60.0;
constexpr int kWarmupFrames = 60;
constexpr int kMeasuredFrames = 300;

/// Turns its object a little every frame, so transforms and labels change as in play.
class BenchSpinner : public Component {
 public:
  float degreesPerSecond = 40;
  void Update() override { transform.Rotate({0, degreesPerSecond / 60.0f, 0}); }
};

const char* const kWalletMaterials[] = {"Wallet2",  "Wallet4",   "Wallet8",   "Wallet16",  "Wallet32",
                                        "Wallet64", "Wallet128", "Wallet256", "Wallet512", "Wallet1024"};

GameObject& Mesh(const char* name, const char* mesh, const char* material, Vector3 position, Vector3 scale) {
  GameObject& o = GameObject::Create(name);
  o.transform.SetPosition(position);
  o.transform.SetLocalScale(scale);
  o.AddComponent<MeshFilter>().mesh = mesh;
  o.AddComponent<MeshRenderer>().materials = {material};
  return o;
}

void Label(Transform& parent, const std::string& text, Vector3 local, float size) {
  GameObject& label = GameObject::Create("Label");
  label.transform.SetParent(&parent, false);
  label.transform.SetLocalPosition(local);
  label.AddComponent<Canvas>().worldSpace = true;
  label.AddComponent<RectTransform>().sizeDelta = {220, 110};
  Text& t = label.AddComponent<Text>();
  t.text = text;
  t.fontSize = size;
  t.outline = true;
}

GameObject& UiElement(Transform& parent, Vector2 anchor, Vector2 position, Vector2 size) {
  GameObject& o = GameObject::Create("Ui");
  o.transform.SetParent(&parent, false);
  auto& rect = o.AddComponent<RectTransform>();
  rect.anchorMin = rect.anchorMax = anchor;
  rect.anchoredPosition = position;
  rect.sizeDelta = size;
  return o;
}

/// A level's worth of content times `factor`: the stage grows with it so the objects
/// spread out as a longer level would.
void BuildScene(int factor) {
  GameObject& cam = GameObject::Create("Main Camera");
  cam.tag = "MainCamera";
  cam.transform.SetPosition({0, 13, -9.5f});
  cam.transform.SetEulerAngles({52, 0, 0});
  cam.AddComponent<Camera>().fieldOfView = 43;
  GameObject& sun = GameObject::Create("Light");
  sun.transform.SetEulerAngles({50, -30, 0});
  sun.AddComponent<Light>();

  const float length = 34.0f * static_cast<float>(factor);
  Mesh("Stage", "box", "Stage1", {0, -0.5f, length / 2 - 6}, {16, 1, length});
  Mesh("Water", "water", "Water1", {0, -1.2f, length / 2 - 6}, {96, 1, length + 120});
  Mesh("RimLeft", "box", "StageEdge", {-8.25f, 0.2f, length / 2 - 6}, {0.5f, 0.9f, length});
  Mesh("RimRight", "box", "StageEdge", {8.25f, 0.2f, length / 2 - 6}, {0.5f, 0.9f, length});

  // Sixty wallets a level: a ten-wallet chain and fifty pieces of food in a grid.
  const int wallets = 60 * factor;
  for (int i = 0; i < wallets; ++i) {
    int value = 1 << (1 + i % 10);
    Vector3 at = i < 10 ? Vector3{0, 0, -static_cast<float>(i) * 1.1f}
                        : Vector3{-6 + static_cast<float>((i - 10) % 6) * 2.4f, 0, 3 + static_cast<float>((i - 10) / 6) * 2.4f};
    GameObject& w = Mesh("Wallet", "wallet", kWalletMaterials[i % 10], at, {1, 1, 1});
    w.GetComponent<MeshRenderer>()->blobShadow = true;
    Outline& outline = w.AddComponent<Outline>();
    outline.SetEnabled(i % 4 == 0);
    if (i % 3 == 0) w.AddComponent<BenchSpinner>();
    Label(w.transform, std::to_string(value), {0, 1, 0}, 72);
  }
  for (int i = 0; i < 2 * factor; ++i) {
    GameObject& key = Mesh("Key", "key", "Key", {0, 1, 24.5f + 34.0f * static_cast<float>(i)}, {1.2f, 1.2f, 1.2f});
    key.GetComponent<MeshRenderer>()->blobShadow = true;
    key.AddComponent<BenchSpinner>().degreesPerSecond = 90;
    Mesh("Door", "door", "Door", {-3.7f, 1.5f, 28 + 34.0f * static_cast<float>(i)}, {7.4f, 3, 0.25f});
    Mesh("Door", "door", "Door", {3.7f, 1.5f, 28 + 34.0f * static_cast<float>(i)}, {7.4f, 3, 0.25f});
  }
  for (int i = 0; i < factor; ++i) {
    GameObject& burst = GameObject::Create("Burst");
    burst.transform.SetPosition({0, 0.5f, 2 + 10.0f * static_cast<float>(i)});
    auto& ps = burst.AddComponent<ParticleSystem>();
    ps.loop = true;
    ps.burstCount = 24;
    ps.startColor = Color{1, 0.75f, 0.2f, 1};
    ps.Play();
  }
  GameObject& guide = GameObject::Create("Guide");
  auto& line = guide.AddComponent<LineRenderer>();
  line.positions = {{0, 0.05f, 0}, {0, 0.05f, 24.5f}};
  line.width = 0.3f;

  // The HUD: level pill, progress bar, counters and buttons.
  GameObject& canvas = GameObject::Create("Canvas");
  canvas.AddComponent<Canvas>();
  GameObject& pill = UiElement(canvas.transform, {0.5f, 1}, {0, -170}, {380, 90});
  pill.AddComponent<Image>().color = Color{0, 0, 0, 0.3f};
  GameObject& level = UiElement(pill.transform, {0.5f, 0.5f}, {0, 0}, {380, 90});
  level.AddComponent<Text>().text = "LEVEL 12";
  GameObject& bar = UiElement(canvas.transform, {0.5f, 1}, {0, -260}, {500, 30});
  bar.AddComponent<Slider>().value = 0.4f;
  for (int i = 0; i < 4; ++i) {
    GameObject& button = UiElement(canvas.transform, {1, 1}, {-90.0f - 120.0f * static_cast<float>(i), -170}, {100, 100});
    button.AddComponent<Image>().shape = "circle";
    button.AddComponent<Button>();
    GameObject& caption = UiElement(button.transform, {0.5f, 0.5f}, {0, 0}, {100, 100});
    caption.AddComponent<Text>().text = "II";
  }
}

void Pin(bool twoCores, cpu_set_t& saved) {
  sched_getaffinity(0, sizeof saved, &saved);
  if (!twoCores) return;
  cpu_set_t two;
  CPU_ZERO(&two);
  int taken = 0;
  for (int c = 0; c < CPU_SETSIZE && taken < 2; ++c)
    if (CPU_ISSET(c, &saved)) {
      CPU_SET(c, &two);
      ++taken;
    }
  sched_setaffinity(0, sizeof two, &two);
  setenv("LP_NUM_THREADS", "2", 1);
}

void FrameTime(benchmark::State& state) {
  const int factor = static_cast<int>(state.range(0));
  const bool twoCores = state.range(1) == 2;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  cpu_set_t saved;
  Pin(twoCores, saved);
  std::vector<double> frames, cpu;
  for (auto _ : state) {
    EngineConfig config;
    config.inMemoryServices = true;
    config.echoLogToStderr = false;
    config.seed = 1;
    config.seedGiven = true;
    Engine engine(config);
    BuildScene(factor);
    WindowOptions options;
    options.frames = kWarmupFrames + kMeasuredFrames;
    options.frameMilliseconds = &frames;
    options.frameCpuMilliseconds = &cpu;
    // TALLY_BENCH_SHOTS=DIR keeps the last frame of each run, to see what was measured.
    if (const char* dir = std::getenv("TALLY_BENCH_SHOTS"))
      options.screenshotPath = std::string(dir) + "/render_bench_" + std::to_string(factor) + "x_" +
                               (twoCores ? "2cores" : "allcores") + ".png";
    frames.clear();
    cpu.clear();
    if (RunWindowed(engine, options, {}) != 0) {
      state.SkipWithError("no offscreen GL context");
      break;
    }
    frames.erase(frames.begin(), frames.begin() + std::min<std::size_t>(frames.size(), kWarmupFrames));
    cpu.erase(cpu.begin(), cpu.begin() + std::min<std::size_t>(cpu.size(), kWarmupFrames));
    std::sort(frames.begin(), frames.end());
    std::sort(cpu.begin(), cpu.end());
    double median = frames.empty() ? 0 : frames[frames.size() / 2];
    state.SetIterationTime(median / 1000.0);
  }
  sched_setaffinity(0, sizeof saved, &saved);
  unsetenv("LP_NUM_THREADS");
  if (frames.empty()) return;
  double median = frames[frames.size() / 2];
  double p99 = frames[std::min(frames.size() - 1, static_cast<std::size_t>(std::ceil(frames.size() * 0.99)) - 1)];
  state.counters["median_ms"] = median;
  state.counters["p99_ms"] = p99;
  state.counters["p99_per_budget"] = p99 / kBudgetMs;
  if (!cpu.empty()) state.counters["cpu_ms"] = cpu[cpu.size() / 2];
  state.counters["objects"] = 60.0 * factor;
}

/// Carries nothing to draw: the renderer should not pay for it.
class BenchInert : public Component {
 public:
  int value = 0;
};

/// Median processor time of a frame of the level-sized scene among `inert` objects that
/// draw nothing (each a Transform and three inert components), in a small window so that
/// the rasteriser's share stays small.
double InertFrameCpuMs(int inert) {
  EngineConfig config;
  config.inMemoryServices = true;
  config.echoLogToStderr = false;
  config.seed = 1;
  config.seedGiven = true;
  Engine engine(config);
  BuildScene(1);
  for (int i = 0; i < inert; ++i) {
    GameObject& o = GameObject::Create("Inert");
    o.transform.SetPosition({static_cast<float>(i % 100), -50, static_cast<float>(i / 100)});
    for (int k = 0; k < 3; ++k) o.AddComponent<BenchInert>().value = k;
  }
  std::vector<double> cpu;
  WindowOptions options;
  options.width = 216;
  options.height = 384;
  options.frames = kWarmupFrames + 120;
  options.frameCpuMilliseconds = &cpu;
  if (RunWindowed(engine, options, {}) != 0) return -1;
  cpu.erase(cpu.begin(), cpu.begin() + std::min<std::size_t>(cpu.size(), kWarmupFrames));
  std::sort(cpu.begin(), cpu.end());
  return cpu.empty() ? -1 : cpu[cpu.size() / 2];
}

/// What components that draw nothing add to a frame: the draw list should cost what it
/// draws, so the two figures should match.
void FrameAmongInertComponents(benchmark::State& state) {
  const int inert = static_cast<int>(state.range(0));
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  double plain = 0, crowded = 0;
  for (auto _ : state) {
    plain = InertFrameCpuMs(0);
    crowded = InertFrameCpuMs(inert);
    if (plain < 0 || crowded < 0) {
      state.SkipWithError("no offscreen GL context");
      return;
    }
  }
  state.counters["inert_components"] = 4.0 * inert;
  state.counters["cpu_ms_plain"] = plain;
  state.counters["cpu_ms_crowded"] = crowded;
  state.counters["added_ms"] = crowded - plain;
}

}  // namespace

// Arguments: content factor (1 = a level, 10 = the stress scene), cores (0 = all, 2).
BENCHMARK(FrameTime)
    ->ArgNames({"scene", "cores"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({1, 2})
    ->Args({10, 2})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(FrameAmongInertComponents)->ArgNames({"inert"})->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

#endif  // TALLY_HAVE_SDL
