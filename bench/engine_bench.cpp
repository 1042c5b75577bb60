// Engine-core benchmarks: frame dispatch over 10,000 components against a plain loop of the
// same virtual calls, a routine resume against a hand-written state machine with the same
// waits, and heap allocations per frame in a steady scene (goal 0).
#include "AllocCounter.h"

#include "platform/EngineState.h"
#include "platform/GameObject.h"
#include "platform/Services.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kComponents = 10000;
constexpr float kStep = 0.02f;  // one physics step per frame

EngineConfig BenchConfig() {
  EngineConfig c;
  c.inMemoryServices = true;
  c.echoLogToStderr = false;
  c.seedGiven = true;
  c.seed = 1;
  return c;
}

class BenchMover : public Component {
 public:
  long long ticks = 0;
  void Update() override { ++ticks; }
  void FixedUpdate() override { ticks += 2; }
};

// The baseline: the same two virtual calls over a plain array of heap objects.
struct PlainBase {
  virtual ~PlainBase() = default;
  virtual void Update() = 0;
  virtual void FixedUpdate() = 0;
};
struct PlainMover : PlainBase {
  long long ticks = 0;
  void Update() override { ++ticks; }
  void FixedUpdate() override { ticks += 2; }
};

void Populate(int count) {
  for (int i = 0; i < count; ++i) GameObject::Create("Mover").AddComponent<BenchMover>();
}

template <class F> double NanosPerCall(F&& f, int reps) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / reps;
}

// --- dispatch ----------------------------------------------------------------------------

void BM_EngineFrame10kComponents(benchmark::State& state) {
  Engine engine(BenchConfig());
  Populate(kComponents);
  engine.RunFrames(3, kStep);
  for (auto _ : state) engine.Frame(kStep);
  state.SetItemsProcessed(state.iterations() * kComponents * 2);
}
BENCHMARK(BM_EngineFrame10kComponents)->Unit(benchmark::kMicrosecond);

// The frame's fixed cost: every step with nothing to dispatch.
void BM_EngineFrameEmpty(benchmark::State& state) {
  Engine engine(BenchConfig());
  engine.RunFrames(3, kStep);
  for (auto _ : state) engine.Frame(kStep);
}
BENCHMARK(BM_EngineFrameEmpty)->Unit(benchmark::kMicrosecond);

void BM_PlainVirtualLoop10k(benchmark::State& state) {
  std::vector<std::unique_ptr<PlainBase>> owned;
  std::vector<PlainBase*> list;
  for (int i = 0; i < kComponents; ++i) {
    owned.push_back(std::make_unique<PlainMover>());
    list.push_back(owned.back().get());
  }
  for (auto _ : state) {
    for (PlainBase* p : list) p->FixedUpdate();
    for (PlainBase* p : list) p->Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kComponents * 2);
}
BENCHMARK(BM_PlainVirtualLoop10k)->Unit(benchmark::kMicrosecond);

// Both in one run, interleaved, so the ratio is not skewed by machine load between them.
// The baseline makes the same virtual calls on the same component objects, so the ratio is
// the cost of the engine's frame (its checks, lists and other steps) and not of memory layout.
void BM_DispatchRatio(benchmark::State& state) {
  Engine engine(BenchConfig());
  Populate(kComponents);
  engine.RunFrames(3, kStep);
  std::vector<Component*> list;
  for (BenchMover* m : FindObjectsOfType<BenchMover>()) list.push_back(m);
  double engineNs = 0, plainNs = 0;
  for (auto _ : state) {
    engineNs += NanosPerCall([&] { engine.Frame(kStep); }, 20);
    plainNs += NanosPerCall(
        [&] {
          for (Component* c : list) c->FixedUpdate();
          for (Component* c : list) c->Update();
          benchmark::ClobberMemory();
        },
        20);
  }
  state.counters["engine_us"] = engineNs / state.iterations() / 1000.0;
  state.counters["plain_us"] = plainNs / state.iterations() / 1000.0;
  state.counters["ratio"] = engineNs / plainNs;  // goal <= 1.3
}
BENCHMARK(BM_DispatchRatio)->Unit(benchmark::kMillisecond)->Iterations(50);

// --- routines ------------------------------------------------------------------------------


// Two bodies on each side, alternated: a game runs many different routines, so the
// scheduler's call is a real indirect call on both sides (one body alone lets the compiler
// turn the state machine's virtual call into a direct one).
Routine Ticker(long long* ticks) {
  for (;;) {
    co_await NextFrame{};
    ++*ticks;
  }
}
Routine Tocker(long long* ticks) {
  for (;;) {
    co_await NextFrame{};
    *ticks += 2;
  }
}

// A hand-written equivalent: a state field, a resume call, and the same re-queueing into a
// swapped wait list that the engine does.
struct Machine {
  virtual ~Machine() = default;
  virtual void Resume() = 0;
};
struct TickerMachine : Machine {
  long long* ticks = nullptr;
  int step = 0;
  void Resume() override {
    switch (step) {
      case 0:
        ++*ticks;
        step = 0;
        break;
    }
  }
};

struct TockerMachine : Machine {
  long long* ticks = nullptr;
  int step = 0;
  void Resume() override {
    switch (step) {
      case 0:
        *ticks += 2;
        step = 0;
        break;
    }
  }
};

struct MachineScheduler {
  std::vector<Machine*> waiting, scratch;
  void Frame() {
    scratch.clear();
    scratch.swap(waiting);
    for (Machine* m : scratch) {
      m->Resume();
      waiting.push_back(m);
    }
  }
};

void ResumeAllRoutinesOnce() {
  Engine::State& st = engine_internal::S();
  ++st.frameSerial;
  engine_internal::ResumeWaiters(false);
}

// Arguments: the number of routines (a level runs tens at once; 10,000 shows the cost once
// the frames no longer fit the cache) and the number of distinct bodies (1: the compiler
// may turn the state machine's virtual call into a direct one; 2: both sides make real
// indirect calls, as a game with many different routines does).
void BM_RoutineResumeRatio(benchmark::State& state) {
  const int kRoutines = static_cast<int>(state.range(0));
  const size_t bodies = static_cast<size_t>(state.range(1));
  Engine engine(BenchConfig());
  long long ticks = 0;
  // Objects first, then the routines, so that frames lie together as the machines do.
  std::vector<Component*> owners;
  for (int i = 0; i < kRoutines; ++i) owners.push_back(&GameObject::Create("R").AddComponent<BenchMover>());
  for (size_t i = 0; i < owners.size(); ++i) owners[i]->StartRoutine(i % bodies ? Tocker(&ticks) : Ticker(&ticks));
  long long machineTicks = 0;
  std::vector<std::unique_ptr<Machine>> machines;
  MachineScheduler scheduler;
  for (int i = 0; i < kRoutines; ++i) {
    if (static_cast<size_t>(i) % bodies) {
      auto m = std::make_unique<TockerMachine>();
      m->ticks = &machineTicks;
      machines.push_back(std::move(m));
    } else {
      auto m = std::make_unique<TickerMachine>();
      m->ticks = &machineTicks;
      machines.push_back(std::move(m));
    }
    scheduler.waiting.push_back(machines.back().get());
  }
  ResumeAllRoutinesOnce();
  scheduler.Frame();
  double routineNs = 0, machineNs = 0;
  for (auto _ : state) {
    routineNs += NanosPerCall(ResumeAllRoutinesOnce, 20);
    machineNs += NanosPerCall([&] { scheduler.Frame(); }, 20);
  }
  benchmark::DoNotOptimize(ticks);
  benchmark::DoNotOptimize(machineTicks);
  state.counters["routine_ns_per_resume"] = routineNs / state.iterations() / kRoutines;
  state.counters["machine_ns_per_resume"] = machineNs / state.iterations() / kRoutines;
  state.counters["ratio"] = routineNs / machineNs;  // goal <= 2
}
BENCHMARK(BM_RoutineResumeRatio)->Unit(benchmark::kMillisecond)->Iterations(50)->ArgsProduct({{100, 1000, 10000}, {1, 2}});

// --- allocations -----------------------------------------------------------------------------

Routine Breather(long long* ticks) {
  for (;;) {
    co_await WaitForSeconds{0.05f};
    co_await NextFrame{};
    co_await WaitForFixedUpdate{};
    ++*ticks;
  }
}

class BenchLate : public Component {
 public:
  long long ticks = 0;
  void LateUpdate() override { ++ticks; }
  void Start() override { ++ticks; }
};

void BM_AllocationsPerSteadyFrame(benchmark::State& state) {
  Engine engine(BenchConfig());
  long long ticks = 0;
  for (int i = 0; i < 2000; ++i) {
    GameObject& o = GameObject::Create("Steady");
    o.AddComponent<BenchMover>();
    o.AddComponent<BenchLate>().StartRoutine(Breather(&ticks));
    if (i % 10 == 0) {
      GameObject& child = GameObject::Create("Child");
      child.transform.SetParent(&o.transform);
      child.AddComponent<BenchMover>();
    }
  }
  engine.RunFrames(120, 1.0f / 60.0f);  // every list and buffer reaches its size
  std::uint64_t allocations = 0;
  long long frames = 0;
  for (auto _ : state) {
    std::uint64_t before = AllocCounter::Count();
    engine.Frame(1.0f / 60.0f);
    allocations += AllocCounter::Count() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);  // goal 0
}
BENCHMARK(BM_AllocationsPerSteadyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
