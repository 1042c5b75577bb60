// Engine-core benchmarks: frame dispatch over 10,000 components against a plain loop of the
// same virtual calls, handle tests with and without the engine check, a routine resume against a
// hand-written copy of the scheduler with the same waits and against a minimal state machine,
// and heap allocations per frame in a steady scene (goal 0).
#include "AllocCounter.h"

#include "platform/core/World.h"
#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Services.h"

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

// Testing 10,000 handles: checked (Ref's own test, which also asserts that the target's
// engine is current) against the same two loads of the life record without the check.
void BM_HandleTest10k(benchmark::State& state) {
  Engine engine(BenchConfig());
  std::vector<Ref<GameObject>> handles;
  for (int i = 0; i < kComponents; ++i) handles.emplace_back(GameObject::Create("Held"));
  const bool checked = state.range(0) != 0;
  for (auto _ : state) {
    int live = 0;
    if (checked) {
      for (const auto& h : handles) live += h ? 1 : 0;
    } else {
      for (const auto& h : handles) {
        const auto& life = h.LifeRecordOrNull();
        live += life && life->target ? 1 : 0;
      }
    }
    benchmark::DoNotOptimize(live);
  }
  state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_HandleTest10k)->ArgName("checked")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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

// What a typed view of a packed store does (EnTT's view.each, which is not available
// here): the same two members over one contiguous array of plain objects, called
// directly, so the compiler may inline them.
struct PackedMover {
  long long ticks = 0;
  void Update() { ++ticks; }
  void FixedUpdate() { ticks += 2; }
};

// Both in one run, interleaved, so the ratio is not skewed by machine load between them.
// The baseline makes the same virtual calls on the same component objects, so the ratio is
// the cost of the engine's frame (its checks, lists and other steps) and not of memory layout.
void BM_DispatchRatio(benchmark::State& state) {
  Engine engine(BenchConfig());
  Populate(kComponents);
  engine.RunFrames(3, kStep);
  std::vector<Component*> list;
  for (BenchMover* m : FindObjectsOfType<BenchMover>()) list.push_back(m);
  std::vector<PackedMover> packed(static_cast<std::size_t>(kComponents));
  double engineNs = 0, plainNs = 0, packedNs = 0;
  for (auto _ : state) {
    packedNs += NanosPerCall(
        [&] {
          for (PackedMover& m : packed) m.FixedUpdate();
          for (PackedMover& m : packed) m.Update();
          benchmark::ClobberMemory();
        },
        20);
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
  state.counters["packed_us"] = packedNs / state.iterations() / 1000.0;
  state.counters["ratio"] = engineNs / plainNs;
  state.counters["ratio_to_packed"] = engineNs / packedNs;  // the typed-view goal: <= 2
}
BENCHMARK(BM_DispatchRatio)->Unit(benchmark::kMillisecond)->Iterations(50);

// --- routines ------------------------------------------------------------------------------


// Two bodies on each side, alternated: a game runs many different routines, so the
// scheduler's call is a real indirect call on both sides.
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

// The hand-written equivalent does the work a routine resume needs and nothing the
// compiler can fold away: each machine is its own heap block with its step function behind
// a pointer (as a coroutine frame has its resume function), it keeps the same wait record
// (kind, deadline, serial, list slot, running and stop flags), and its scheduler walks the
// same kind of list with the same readiness test, gap closing and end check.
using routine_detail::WaitKind;

struct MachineScheduler;
struct Machine {
  void (*step)(Machine&) = nullptr;  // first, like a coroutine frame's resume pointer
  MachineScheduler* scheduler = nullptr;
  double deadline = 0;
  long long waitSerial = 0;
  int slot = -1;
  WaitKind kind = WaitKind::Frame;
  bool resuming = false;
  bool stopRequested = false;
  bool done = false;
  long long* ticks = nullptr;
  int state = 0;
  inline void Wait(WaitKind k, float seconds);
};

struct MachineScheduler {
  std::vector<Machine*> frameWaiters, fixedWaiters;
  long long frameSerial = 0;
  long long ended = 0;

  static bool Ready(const Machine& m, long long serial) {
    if (m.waitSerial >= serial) return false;
    switch (m.kind) {
      case WaitKind::Frame:
      case WaitKind::FixedStep:
        return true;
      case WaitKind::Seconds:
        return Clock().timeScale > 0 && Clock().time + 1e-5 >= m.deadline;
      case WaitKind::SecondsRealtime:
        return Clock().unscaledTime + 1e-5 >= m.deadline;
    }
    return false;
  }
  [[gnu::noinline]] void Finish(Machine& m) {  // never taken here, as a routine's end is rare
    m.stopRequested = false;
    ++ended;
  }
  void Frame() {
    ++frameSerial;
    std::vector<Machine*>& list = frameWaiters;
    const size_t n = list.size();
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
      Machine* m = list[i];
      if (!m) continue;
      if (!Ready(*m, frameSerial)) {
        list[kept] = m;
        m->slot = static_cast<int>(kept++);
        continue;
      }
      list[i] = nullptr;
      m->slot = -1;
      m->resuming = true;
      m->step(*m);
      m->resuming = false;
      if (m->done || m->stopRequested) [[unlikely]]
        Finish(*m);
    }
    for (size_t i = n; i < list.size(); ++i) {
      if (Machine* m = list[i]) {
        list[kept] = m;
        m->slot = static_cast<int>(kept++);
      }
    }
    list.resize(kept);
  }
};

void Machine::Wait(WaitKind k, float seconds) {
  MachineScheduler* s = scheduler;
  kind = k;
  if (k == WaitKind::Seconds) deadline = Clock().time + seconds;
  if (k == WaitKind::SecondsRealtime) deadline = Clock().unscaledTime + seconds;
  waitSerial = k == WaitKind::FixedStep ? 0 : s->frameSerial;
  std::vector<Machine*>& list = k == WaitKind::FixedStep ? s->fixedWaiters : s->frameWaiters;
  slot = static_cast<int>(list.size());
  list.push_back(this);
}

// The two bodies as switch machines: count, then wait a frame again.
void TickerStep(Machine& m) {
  switch (m.state) {
    case 0:
      ++*m.ticks;
      m.Wait(WaitKind::Frame, 0);
      break;
  }
}
void TockerStep(Machine& m) {
  switch (m.state) {
    case 0:
      *m.ticks += 2;
      m.Wait(WaitKind::Frame, 0);
      break;
  }
}

// The minimal machine: a step function behind a pointer and nothing else; a machine that
// waits a frame again stays where it is in the list. Per resume: a load, an indirect call,
// the body's work and a compare.
struct MiniMachine {
  bool (*step)(MiniMachine&) = nullptr;  // false: the machine has ended
  long long* ticks = nullptr;
};
bool MiniTick(MiniMachine& m) {
  ++*m.ticks;
  return true;
}
bool MiniTock(MiniMachine& m) {
  *m.ticks += 2;
  return true;
}
struct MiniScheduler {
  std::vector<MiniMachine*> waiting;
  void Frame() {
    std::size_t kept = 0;
    for (MiniMachine* m : waiting)
      if (m->step(*m)) waiting[kept++] = m;
    waiting.resize(kept);
  }
};

void ResumeAllRoutinesOnce() {
  World& st = engine_internal::S();
  ++st.routines.frameSerial;
  engine_internal::ResumeWaiters(false);
}

// Arguments: the number of routines (a level runs tens at once; 10,000 shows the cost once
// the frames no longer fit the cache) and the number of distinct bodies (1: every call goes
// to one place and is well predicted; 2: alternating targets, as a game with many different
// routines has). The engine side is the routine step the frame itself runs.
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
  MachineScheduler scheduler;
  scheduler.frameSerial = engine.Internal().routines.frameSerial;
  std::vector<std::unique_ptr<Machine>> machines;
  for (int i = 0; i < kRoutines; ++i) {
    auto m = std::make_unique<Machine>();
    m->step = static_cast<size_t>(i) % bodies ? TockerStep : TickerStep;
    m->scheduler = &scheduler;
    m->ticks = &machineTicks;
    m->Wait(WaitKind::Frame, 0);  // a routine's first stretch ends in its first wait
    machines.push_back(std::move(m));
  }
  long long miniTicks = 0;
  MiniScheduler mini;
  std::vector<std::unique_ptr<MiniMachine>> minis;
  for (int i = 0; i < kRoutines; ++i) {
    auto m = std::make_unique<MiniMachine>();
    m->step = static_cast<size_t>(i) % bodies ? MiniTock : MiniTick;
    m->ticks = &miniTicks;
    mini.waiting.push_back(m.get());
    minis.push_back(std::move(m));
  }
  ResumeAllRoutinesOnce();
  scheduler.Frame();
  mini.Frame();
  double routineNs = 0, machineNs = 0, miniNs = 0;
  for (auto _ : state) {
    routineNs += NanosPerCall(ResumeAllRoutinesOnce, 20);
    machineNs += NanosPerCall([&] { scheduler.Frame(); }, 20);
    miniNs += NanosPerCall([&] { mini.Frame(); }, 20);
  }
  // Every side must have done the same resumes, or the ratios mean nothing.
  if (ticks != machineTicks || ticks != miniTicks)
    state.SkipWithError("the routines and the machines resumed a different number of times");
  state.counters["routine_ns_per_resume"] = routineNs / state.iterations() / kRoutines;
  state.counters["machine_ns_per_resume"] = machineNs / state.iterations() / kRoutines;
  state.counters["minimal_ns_per_resume"] = miniNs / state.iterations() / kRoutines;
  state.counters["ratio"] = routineNs / machineNs;
  state.counters["ratio_to_minimal"] = routineNs / miniNs;  // goal <= 2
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

Routine OneFrame(long long* ticks) {
  co_await NextFrame{};
  ++*ticks;
}

// A steady scene that starts a short routine every frame, as the game's effects and
// waves do: what the start itself costs in heap blocks.
void BM_AllocationsPerRoutineStart(benchmark::State& state) {
  Engine engine(BenchConfig());
  long long ticks = 0;
  BenchLate& host = GameObject::Create("Host").AddComponent<BenchLate>();
  for (int i = 0; i < 120; ++i) {
    host.StartRoutine(OneFrame(&ticks));
    engine.Frame(1.0f / 60.0f);
  }
  std::uint64_t allocations = 0;
  long long starts = 0;
  for (auto _ : state) {
    std::uint64_t before = AllocCounter::Count();
    host.StartRoutine(OneFrame(&ticks));
    engine.Frame(1.0f / 60.0f);
    allocations += AllocCounter::Count() - before;
    ++starts;
  }
  state.counters["allocs_per_start"] = static_cast<double>(allocations) / static_cast<double>(starts);
}
BENCHMARK(BM_AllocationsPerRoutineStart)->Unit(benchmark::kMicrosecond);

}  // namespace
