// Motion benchmarks: trigger detection with 64 moving bodies among many resting boxes,
// the grid broadphase against testing every pair (same run, same events, compared by a
// hash); 10,000 tweens against a bare ease-and-lerp loop; heap allocations per tween
// update and per physics step in steady state (goal 0).
#include "AllocCounter.h"

#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/motion/Physics.h"
#include "platform/motion/Tween.h"
#include "platform/ui/UI.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr float kStep = 0.02f;
constexpr int kBodies = 64;
constexpr int kPeriod = 200;  // steps after which every body is back where it began

EngineConfig MotionBenchConfig() {
  EngineConfig c;
  c.inMemoryServices = true;
  c.echoLogToStderr = false;
  c.seedGiven = true;
  c.seed = 3;
  return c;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

/// Folds every trigger enter it hears into one hash: step, receiver and other, in order.
class EnterHasher : public Component {
 public:
  // Static, because all the movers feed one sequence. Steps resets hash and events before a run
  // and sets step before each world step, so two runs can be compared only through the values
  // Steps returns.
  static inline std::uint64_t hash = 1469598103934665603ull;
  static inline long long events = 0;
  static inline int step = 0;
  void OnTriggerEnter(BoxCollider& other) override {
    for (long long v : {static_cast<long long>(step), gameObject.CreationIndex(), other.gameObject.CreationIndex()}) {
      // Multiplying after each xor makes the result depend on order: the same contacts heard in
      // another order give another hash.
      hash ^= static_cast<std::uint64_t>(v);
      hash *= 1099511628211ull;
    }
    ++events;
  }
};

// The scene of the trigger and physics benchmarks: a square grid of resting trigger boxes with
// kBodies moving boxes over it. The objects belong to the engine's world and bodies only points at
// their transforms, so the Engine must be created first.
struct Field {
  std::vector<Transform*> bodies;
  std::vector<Vector3> centers;
  float half = 0;  // half the side of the square the static boxes cover

  explicit Field(int statics) {
    // The smallest square that holds all the boxes: 300 give side 18 and half 22.5, with the last
    // row only partly filled; 10,000 give side 100 and half 125.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(statics))));
    const float spacing = 2.5f;
    half = side * spacing * 0.5f;
    for (int i = 0; i < statics; ++i) {
      GameObject& o = GameObject::Create("Food");
      o.transform.SetPosition({(i % side) * spacing - half, 0, (i / side) * spacing - half});
      o.transform.SetRotation(Math::Euler({0, static_cast<float>(i * 37 % 90), 0}));
      o.AddComponent<BoxCollider>().isTrigger = true;
    }
    for (int b = 0; b < kBodies; ++b) {
      GameObject& o = GameObject::Create("Mover");
      auto& rb = o.AddComponent<Rigidbody>();
      rb.isKinematic = true;
      rb.useGravity = false;
      o.AddComponent<BoxCollider>();
      o.AddComponent<EnterHasher>();
      bodies.push_back(&o.transform);
      // u runs from 0 to 63/64, so the centres spread in x from -0.8 to 0.775 of half, and in z
      // along a sine wave within 0.8 of half. With half 125, x goes from -100 to about 96.9.
      const float u = static_cast<float>(b) / kBodies;
      centers.push_back({(u * 2 - 1) * half * 0.8f, 0, std::sin(u * 19.0f) * half * 0.8f});
    }
  }
  /// Moves every body on its own circle; the motion repeats every kPeriod steps.
  void Place(int step) {
    for (int b = 0; b < kBodies; ++b) {
      // A full turn takes kPeriod steps, so step 50 is a quarter turn and each step moves a body
      // about 0.19 units on its radius of 6. Adding b gives each body its own phase.
      const float a = 6.2831853f * static_cast<float>(step % kPeriod) / kPeriod + static_cast<float>(b);
      bodies[static_cast<std::size_t>(b)]->SetPosition(centers[static_cast<std::size_t>(b)] +
                                                       Vector3(std::cos(a), 0, std::sin(a)) * 6.0f);
    }
  }
  /// Parks the bodies apart and far away so that no contact is remembered.
  void Park(PhysicsWorld& world) {
    for (int b = 0; b < kBodies; ++b) bodies[static_cast<std::size_t>(b)]->SetPosition({1e5f + b * 10.0f, 0, 0});
    // The step lets the world see that the old overlaps have ended. Moving the transforms alone
    // would leave pairs remembered as touching, and their enters would be missing from the next
    // run.
    world.Step(kStep);
  }
  struct Run {
    double seconds;
    std::uint64_t hash;
    long long events;
  };
  Run Steps(PhysicsWorld& world, int steps) {
    EnterHasher::hash = 1469598103934665603ull;
    EnterHasher::events = 0;
    // The time includes Place as well as the world's step. Both detection modes pay it alike,
    // which pulls their ratio slightly towards 1.
    auto t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < steps; ++s) {
      EnterHasher::step = s;
      Place(s);
      world.Step(kStep);
    }
    auto t1 = std::chrono::steady_clock::now();
    return {Seconds(t0, t1), EnterHasher::hash, EnterHasher::events};
  }
};

void BM_TriggerDetection(benchmark::State& state) {
  const int statics = static_cast<int>(state.range(0));
  Engine engine(MotionBenchConfig());
  Field field(statics);
  PhysicsWorld& world = engine.Physics();
  Field::Run grid{}, brute{};
  for (auto _ : state) {
    world.useBroadphase = true;
    field.Park(world);
    field.Steps(world, 20);  // warm the tables
    // Clears the contacts left by the warm-up. The grid and brute runs must both start with
    // nothing touching, or the enters of their first step would differ and so would the hashes.
    field.Park(world);
    grid = field.Steps(world, kPeriod);
    world.useBroadphase = false;
    field.Park(world);
    brute = field.Steps(world, kPeriod);
  }
  state.counters["grid_us_per_step"] = grid.seconds / kPeriod * 1e6;
  state.counters["brute_us_per_step"] = brute.seconds / kPeriod * 1e6;
  state.counters["speedup"] = brute.seconds / grid.seconds;  // goal: >= 10 at 10,000, >= 1 at 300
  state.counters["events"] = static_cast<double>(grid.events);
  // A mismatch is only reported as 0 and does not stop the benchmark; the speedup means something
  // only when this is 1.
  state.counters["same_events"] = grid.hash == brute.hash && grid.events == brute.events ? 1 : 0;
}
BENCHMARK(BM_TriggerDetection)->Arg(300)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- tweens --------------------------------------------------------------------------------

constexpr int kTweens = 10000;

// The floor: what any tween engine must at least do, over flat arrays.
struct BareTweens {
  std::vector<Vector3> from, to, out;
  std::vector<float> elapsed, duration;
  BareTweens() : from(kTweens), to(kTweens), out(kTweens), elapsed(kTweens, 0), duration(kTweens) {
    for (int i = 0; i < kTweens; ++i) {
      to[static_cast<std::size_t>(i)] = {static_cast<float>(i), 1, 2};
      // The same targets and durations as the tweens in BM_TweenUpdate10k. Its 401 updates of 0.02
      // add up to about 8 seconds, far below 1000, so no tween finishes and the amount of work
      // stays constant.
      duration[static_cast<std::size_t>(i)] = 1000.0f + static_cast<float>(i % 7);
    }
  }
  void Update(float dt) {
    for (std::size_t i = 0; i < out.size(); ++i) {
      elapsed[i] += dt;
      float t = std::min(elapsed[i] / duration[i], 1.0f);
      out[i] = glm::mix(from[i], to[i], Tweens::Ease(t));
    }
    // Makes the compiler assume that memory is read here, so the results, which nothing else uses,
    // are not optimized away.
    benchmark::ClobberMemory();
  }
};

void BM_TweenUpdate10k(benchmark::State& state) {
  Engine engine(MotionBenchConfig());
  for (int i = 0; i < kTweens; ++i) {
    GameObject& o = GameObject::Create("T");
    Tweens::LocalMove(o.transform, {static_cast<float>(i), 1, 2}, 1000.0f + static_cast<float>(i % 7));
  }
  TweenSystem& tweens = engine.Tweens();
  BareTweens bare;
  // One untimed update on each side keeps first-time work out of the figures and both sides at the
  // same elapsed time.
  tweens.Update(kStep, kStep);
  bare.Update(kStep);
  double tweenSeconds = 0, bareSeconds = 0;
  double tweenBest = 1e9, bareBest = 1e9;
  constexpr int kUpdates = 400;
  for (auto _ : state) {
    for (int r = 0; r < kUpdates; ++r) {  // interleaved so that load spikes hit both
      auto t0 = std::chrono::steady_clock::now();
      tweens.Update(kStep, kStep);
      auto t1 = std::chrono::steady_clock::now();
      bare.Update(kStep);
      auto t2 = std::chrono::steady_clock::now();
      tweenSeconds += Seconds(t0, t1);
      bareSeconds += Seconds(t1, t2);
      tweenBest = std::min(tweenBest, Seconds(t0, t1));
      bareBest = std::min(bareBest, Seconds(t1, t2));
    }
  }
  // Divided by kUpdates alone, which is right only because the benchmark is registered with a
  // single iteration; the sums would grow with more.
  state.counters["tween_us_per_update"] = tweenSeconds / kUpdates * 1e6;
  state.counters["bare_us_per_update"] = bareSeconds / kUpdates * 1e6;
  // The best of many updates each: on a shared machine the means carry other load.
  state.counters["ratio"] = tweenBest / bareBest;  // goal <= 3
  state.counters["ratio_of_means"] = tweenSeconds / bareSeconds;
  state.counters["active"] = tweens.ActiveCount();
}
BENCHMARK(BM_TweenUpdate10k)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- allocations -------------------------------------------------------------------------------

void BM_AllocationsPerTweenUpdate(benchmark::State& state) {
  Engine engine(MotionBenchConfig());
  float value = 0;
  for (int i = 0; i < 2000; ++i) {
    GameObject& o = GameObject::Create("T");
    auto& rect = o.AddComponent<RectTransform>();
    // Spreads the objects over six kinds of tween, about 333 of each, including callbacks and a
    // nested sequence. They loop without end, so that restarts are measured too and nothing runs
    // out during the count.
    switch (i % 6) {
      case 0: Tweens::Move(o.transform, {1, 2, 3}, 500).SetLoops(-1); break;
      case 1: Tweens::PunchScale(o.transform, {0.5f, 0.5f, 0.5f}, 0.7f, 10, 1).SetLoops(-1); break;
      case 2: Tweens::ShakeAnchorPos(rect, 0.9f, 30).SetLoops(-1); break;
      case 3: Tweens::To([&] { return value; }, [&](float v) { value = v; }, 1, 0.3f).SetLoops(-1); break;
      case 4: Tweens::Rotate(o.transform, Vector3(0, 180, 0), 0.4f).SetLoops(-1).OnUpdate([&] { value += 1; }); break;
      case 5: {
        Tween seq = Tweens::Sequence();
        seq.Append(Tweens::Scale(o.transform, {1.35f, 1.35f, 1.35f}, 0.3f));
        seq.Append(Tweens::Scale(o.transform, {1, 1, 1}, 0.3f));
        seq.SetLoops(-1);
        break;
      }
    }
  }
  TweenSystem& tweens = engine.Tweens();
  // 100 updates make 2 seconds. The longest of the short loops lasts 0.9, so every kind but the
  // 500-second Move has restarted at least twice before counting begins.
  for (int i = 0; i < 100; ++i) tweens.Update(kStep, kStep);
  constexpr int kUpdates = 500;
  std::uint64_t before = 0, after = 0;
  for (auto _ : state) {
    before = AllocCounter::Count();
    for (int i = 0; i < kUpdates; ++i) tweens.Update(kStep, kStep);
    // Read before the counters below are filled in, since adding them to the state allocates as
    // well.
    after = AllocCounter::Count();
  }
  benchmark::DoNotOptimize(value);
  state.counters["allocs_per_update"] = static_cast<double>(after - before) / kUpdates;  // goal 0
  state.counters["active"] = tweens.ActiveCount();
}
BENCHMARK(BM_AllocationsPerTweenUpdate)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AllocationsPerPhysicsStep(benchmark::State& state) {
  Engine engine(MotionBenchConfig());
  Field field(1000);
  // Falling dynamic bodies too, so that integration takes part.
  for (int i = 0; i < 16; ++i) {
    GameObject& o = GameObject::Create("Faller");
    o.AddComponent<Rigidbody>().AddForce({1, 0, 0}, ForceMode::Impulse);
    o.AddComponent<BoxCollider>();
  }
  PhysicsWorld& world = engine.Physics();
  // The measured run follows without a Park: going from step 199 back to step 0 is an ordinary
  // step on the circles, so the movers repeat the same path in steady state.
  field.Steps(world, kPeriod);  // one full period: every buffer reaches its size
  std::uint64_t before = 0, after = 0;
  long long events = 0;
  for (auto _ : state) {
    before = AllocCounter::Count();
    events = field.Steps(world, kPeriod).events;
    after = AllocCounter::Count();
  }
  state.counters["allocs_per_step"] = static_cast<double>(after - before) / kPeriod;  // goal 0
  state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_AllocationsPerPhysicsStep)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
