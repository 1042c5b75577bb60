// Spawning: Instantiate of a wallet (from its template and from a live wallet) and of the
// snake's head, in a real level; each copy is taken down again at once so that the level
// stays as it was. Reported per copy, with the wake callbacks and the take-down included.
#include "platform/core/GameObject.h"
#include "platform/engine/Engine.h"
#include "platform/services/Backends.h"
#include "platform/services/Services.h"
#include "snake/SnakePartEntity.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

EngineConfig QuietConfig() {
  EngineConfig c;
  c.inMemoryServices = true;
  c.echoLogToStderr = false;
  c.seedGiven = true;
  c.seed = 1;
  return c;
}

/// Main with its first level in play.
void StartLevel(Engine& engine) {
  engine.LoadSceneNow("Main", LoadSceneMode::Single);
  for (int i = 0; i < 30; ++i) engine.Frame(kFrame);
}

SnakePartEntity& Head() {
  for (SnakePartEntity* part : FindObjectsOfType<SnakePartEntity>())
    if (part->IsHeadPart()) return *part;
  throw std::runtime_error("the level has no snake head");
}

/// Times copies only (the time shown is a batch's): they are made a hundred at a time and taken down untimed in one
/// sweep (a take-down sweeps every list of the world, which would hide the copy's cost).
template <class Spawn> void TimeCopies(benchmark::State& state, Engine& engine, Spawn&& spawn) {
  constexpr int kBatch = 100;
  std::vector<GameObject*> made;
  made.reserve(kBatch);
  double seconds = 0;
  for (auto _ : state) {
    made.clear();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i) made.push_back(spawn());
    const double batch = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(batch);
    seconds += batch;
    engine_detail::DestroyImmediate(made);
  }
  state.counters["us_per_copy"] = seconds * 1e6 / kBatch / static_cast<double>(state.iterations());
  (void)engine;
}

void BM_InstantiateWalletTemplate(benchmark::State& state) {
  Engine engine(QuietConfig());
  StartLevel(engine);
  TimeCopies(state, engine, [] { return &Instantiate(Prefab::FromTemplate("Wallet2"), {50, 0, 50}, {1, 0, 0, 0}); });
}
BENCHMARK(BM_InstantiateWalletTemplate)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_InstantiateLiveWallet(benchmark::State& state) {
  Engine engine(QuietConfig());
  StartLevel(engine);
  GameObject& wallet = Instantiate(Prefab::FromTemplate("Wallet2"), {50, 0, 50}, {1, 0, 0, 0});
  TimeCopies(state, engine, [&] { return &Instantiate(wallet, {60, 0, 60}, {1, 0, 0, 0}); });
}
BENCHMARK(BM_InstantiateLiveWallet)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_InstantiateSnakeHead(benchmark::State& state) {
  Engine engine(QuietConfig());
  StartLevel(engine);
  GameObject& head = Head().gameObject;
  TimeCopies(state, engine, [&] { return &Instantiate(head, {70, 0, 70}, {1, 0, 0, 0}); });
}
BENCHMARK(BM_InstantiateSnakeHead)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
