// Side-by-side benchmarks: the engine against well-known libraries and against compact
// loops, measured in one process and reported as ratios (they fail nothing):
//   triggers    64 movers among N resting boxes, with and without a kinematic body on
//               each, against Box2D's dynamic tree on the same boxes (goal <= 1.0);
//   moving      the same with the N boxes kinematic and moving a little every step, against
//               Box2D's broadphase (fat boxes, move buffer, pair update) and a kept contact
//               list, as its world runs it (goal <= 1.0);
//   level x100  a real level with a hundred times its food, played by the autopilot:
//               the frame's logic, median and p99 (goal p99 < 1 ms);
//   lookups     FindObjectsOfType and Update dispatch against a compact typed loop over
//               the same components (goal <= 2);
//   tweens      64k float tweens against tweeny (goal <= 1.0);
//   autopilot   a real level played from the start menu: allocations per frame outside
//               the frames that create objects (goal 0) and headless speed (goal 2,000x).
// The peers come from Debian (libbox2d-dev, libtweeny-dev); without them their halves are
// skipped.
#include "AllocCounter.h"

#include "bot/Autopilot.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/engine/Engine.h"
#include "platform/motion/Physics.h"
#include "platform/motion/Tween.h"

#include <benchmark/benchmark.h>

#if __has_include(<box2d/b2_dynamic_tree.h>)
#include <box2d/b2_broad_phase.h>
#include <box2d/b2_dynamic_tree.h>
#define TALLY_HAVE_BOX2D 1
#endif
#if __has_include(<tweeny/tweeny.h>)
#include <tweeny/tweeny.h>
#define TALLY_HAVE_TWEENY 1
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

/// CPU seconds of this thread: on a shared machine a frame's wall time also holds the
/// slices other processes took, which reach the p99 of a frame of a millisecond or less.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

EngineConfig PeerConfig(std::uint64_t seed) {
  EngineConfig c;
  c.inMemoryServices = true;
  c.echoLogToStderr = false;
  c.seedGiven = true;
  c.seed = seed;
  return c;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto at = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(v.size() - 1, at)];
}

// --- triggers against the dynamic tree ------------------------------------------------------

constexpr float kStep = 0.02f;
constexpr int kMovers = 64;
constexpr int kPeriod = 200;  // steps after which every mover is back where it began
constexpr float kSpacing = 2.5f;
constexpr float kWobble = 0.05f;  // how far a moving box strays from its place

/// Folds every trigger enter into one hash: step, receiver and other, in order.
class PeerEnterHasher : public Component {
 public:
  static inline std::uint64_t hash = 1469598103934665603ull;
  static inline long long events = 0;
  static inline int step = 0;
  void OnTriggerEnter(BoxCollider& other) override {
    for (long long v : {static_cast<long long>(step), gameObject.CreationIndex(), other.gameObject.CreationIndex()}) {
      hash ^= static_cast<std::uint64_t>(v);
      hash *= 1099511628211ull;
    }
    ++events;
  }
};

/// The same scene for both sides: resting unit boxes on a square, turned by various
/// angles about y, and movers that run on circles of their own.
struct TriggerField {
  int statics = 0;
  int side = 0;
  float half = 0;
  std::vector<Vector3> centers;  // of the movers' circles

  explicit TriggerField(int n) : statics(n) {
    side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    half = static_cast<float>(side) * kSpacing * 0.5f;
    for (int b = 0; b < kMovers; ++b) {
      const float u = static_cast<float>(b) / kMovers;
      centers.push_back({(u * 2 - 1) * half * 0.8f, 0, std::sin(u * 19.0f) * half * 0.8f});
    }
  }
  Vector3 StaticAt(int i) const {
    return {static_cast<float>(i % side) * kSpacing - half, 0, static_cast<float>(i / side) * kSpacing - half};
  }
  float StaticYawDegrees(int i) const { return static_cast<float>(i * 37 % 90); }
  /// Where box i stands at `step` when the boxes move: a small circle about its place,
  /// back where it began after kPeriod steps.
  Vector3 WobbleAt(int i, int step) const {
    const float a = 6.2831853f * static_cast<float>(step % kPeriod) / kPeriod + static_cast<float>(i);
    return StaticAt(i) + Vector3(std::cos(a), 0, std::sin(a)) * kWobble;
  }
  Vector3 MoverAt(int b, int step) const {
    const float a = 6.2831853f * static_cast<float>(step % kPeriod) / kPeriod + static_cast<float>(b);
    return centers[static_cast<std::size_t>(b)] + Vector3(std::cos(a), 0, std::sin(a)) * 6.0f;
  }
};

struct OurTriggers {
  const TriggerField& field;
  std::vector<Transform*> movers;
  std::vector<Transform*> boxes;
  bool boxesMove = false;
  explicit OurTriggers(const TriggerField& f, bool bodies) : field(f) {
    for (int i = 0; i < f.statics; ++i) {
      GameObject& o = GameObject::Create("Food");
      boxes.push_back(&o.transform);
      o.transform.SetPosition(f.StaticAt(i));
      o.transform.SetRotation(Math::Euler({0, f.StaticYawDegrees(i), 0}));
      o.AddComponent<BoxCollider>().isTrigger = true;
      if (bodies) {  // as the game's food carries one
        auto& rb = o.AddComponent<Rigidbody>();
        rb.isKinematic = true;
        rb.useGravity = false;
      }
    }
    for (int b = 0; b < kMovers; ++b) {
      GameObject& o = GameObject::Create("Mover");
      auto& rb = o.AddComponent<Rigidbody>();
      rb.isKinematic = true;
      rb.useGravity = false;
      o.AddComponent<BoxCollider>();
      o.AddComponent<PeerEnterHasher>();
      movers.push_back(&o.transform);
    }
  }
  /// Parks the movers apart and far away, so that no contact is remembered.
  void Park(PhysicsWorld& world) {
    for (int b = 0; b < kMovers; ++b) movers[static_cast<std::size_t>(b)]->SetPosition({1e5f + static_cast<float>(b) * 10, 0, 0});
    world.Step(kStep);
  }
  struct Checked {
    double seconds;
    std::pair<std::uint64_t, long long> events;  // hash and count
  };
  /// `steps` from a parked start through the broadphase or the reference path, which
  /// must raise the same events.
  Checked RunFromParked(PhysicsWorld& world, int steps, bool broadphase) {
    world.useBroadphase = broadphase;
    Park(world);
    PeerEnterHasher::hash = 1469598103934665603ull;
    PeerEnterHasher::events = 0;
    const double seconds = Run(world, steps);
    world.useBroadphase = true;
    return {seconds, {PeerEnterHasher::hash, PeerEnterHasher::events}};
  }
  double Run(PhysicsWorld& world, int steps) {
    auto t0 = Clock::now();
    for (int s = 0; s < steps; ++s) {
      PeerEnterHasher::step = s;
      if (boxesMove)
        for (int i = 0; i < field.statics; ++i) boxes[static_cast<std::size_t>(i)]->SetPosition(field.WobbleAt(i, s));
      for (int b = 0; b < kMovers; ++b) movers[static_cast<std::size_t>(b)]->SetPosition(field.MoverAt(b, s));
      world.Step(kStep);
    }
    return Seconds(t0, Clock::now());
  }
};

#ifdef TALLY_HAVE_BOX2D
/// The peer: every box a proxy of one b2DynamicTree (x and z of our boxes), every mover
/// moved and queried once a step, the tight boxes tested for each candidate.
struct TreeTriggers {
  const TriggerField& field;
  b2DynamicTree tree;
  std::vector<b2AABB> tight;  // per proxy id
  std::vector<int> moverProxies;
  std::vector<b2Vec2> moverAt;
  long long overlaps = 0;
  int querying = -1;

  static b2AABB Box(Vector3 c, float reach) {
    b2AABB box;
    box.lowerBound.Set(c.x - reach, c.z - reach);
    box.upperBound.Set(c.x + reach, c.z + reach);
    return box;
  }
  void Keep(int id, const b2AABB& box) {
    if (static_cast<std::size_t>(id) >= tight.size()) tight.resize(static_cast<std::size_t>(id) + 1);
    tight[static_cast<std::size_t>(id)] = box;
  }
  explicit TreeTriggers(const TriggerField& f) : field(f) {
    for (int i = 0; i < f.statics; ++i) {
      const float yaw = glm::radians(f.StaticYawDegrees(i));
      const float reach = 0.5f * (std::fabs(std::cos(yaw)) + std::fabs(std::sin(yaw)));
      const b2AABB box = Box(f.StaticAt(i), reach);
      Keep(tree.CreateProxy(box, nullptr), box);
    }
    for (int b = 0; b < kMovers; ++b) {
      const Vector3 at = f.MoverAt(b, 0);
      const b2AABB box = Box(at, 0.5f);
      const int id = tree.CreateProxy(box, nullptr);
      Keep(id, box);
      moverProxies.push_back(id);
      moverAt.push_back({at.x, at.z});
    }
  }
  bool QueryCallback(int32 id) {
    if (id != querying && b2TestOverlap(tight[static_cast<std::size_t>(querying)], tight[static_cast<std::size_t>(id)]))
      ++overlaps;
    return true;
  }
  double Run(int steps) {
    auto t0 = Clock::now();
    for (int s = 0; s < steps; ++s) {
      for (int b = 0; b < kMovers; ++b) {
        const Vector3 at = field.MoverAt(b, s);
        const b2Vec2 now{at.x, at.z};
        const b2AABB box = Box(at, 0.5f);
        const int id = moverProxies[static_cast<std::size_t>(b)];
        tree.MoveProxy(id, box, now - moverAt[static_cast<std::size_t>(b)]);
        tight[static_cast<std::size_t>(id)] = box;
        moverAt[static_cast<std::size_t>(b)] = now;
      }
      for (int id : moverProxies) {
        querying = id;
        tree.Query(this, tight[static_cast<std::size_t>(id)]);
      }
    }
    return Seconds(t0, Clock::now());
  }
};
#endif

#ifdef TALLY_HAVE_BOX2D
/// The peer for moving boxes, as Box2D's world runs its sensors: every box a proxy of one
/// b2BroadPhase, moved every step with its displacement (the broadphase keeps a fat box and
/// buffers only proxies that left theirs), UpdatePairs for the new candidate pairs, and a
/// kept contact list that drops pairs whose fat boxes parted and tests the tight boxes of
/// the rest, counting the pairs that began to touch.
struct BroadPhaseTriggers {
  struct Contact {
    int a, b;
    bool touching;
  };
  const TriggerField& field;
  b2BroadPhase broad;
  std::vector<b2AABB> tight;  // per proxy id
  std::vector<int> proxies;   // boxes first, then movers
  std::vector<b2Vec2> at;
  std::vector<Contact> contacts;
  std::unordered_set<std::uint64_t> known;
  long long enters = 0;

  static std::uint64_t Key(int a, int b) {
    return (static_cast<std::uint64_t>(std::min(a, b)) << 32) | static_cast<std::uint32_t>(std::max(a, b));
  }
  static b2AABB Box(Vector3 c, float reach) {
    b2AABB box;
    box.lowerBound.Set(c.x - reach, c.z - reach);
    box.upperBound.Set(c.x + reach, c.z + reach);
    return box;
  }
  static float ReachOf(float yawDegrees) {
    const float yaw = glm::radians(yawDegrees);
    return 0.5f * (std::fabs(std::cos(yaw)) + std::fabs(std::sin(yaw)));
  }
  void Add(Vector3 c, float reach) {
    const b2AABB box = Box(c, reach);
    const int id = broad.CreateProxy(box, reinterpret_cast<void*>(static_cast<std::intptr_t>(proxies.size())));
    if (static_cast<std::size_t>(id) >= tight.size()) tight.resize(static_cast<std::size_t>(id) + 1);
    tight[static_cast<std::size_t>(id)] = box;
    proxies.push_back(id);
    at.push_back({c.x, c.z});
  }
  explicit BroadPhaseTriggers(const TriggerField& f) : field(f) {
    for (int i = 0; i < f.statics; ++i) Add(f.WobbleAt(i, 0), ReachOf(f.StaticYawDegrees(i)));
    for (int b = 0; b < kMovers; ++b) Add(f.MoverAt(b, 0), 0.5f);
    contacts.reserve(4096);
    known.reserve(8192);
  }
  void Move(std::size_t k, Vector3 c, float reach) {
    const int id = proxies[k];
    const b2Vec2 now{c.x, c.z};
    const b2AABB box = Box(c, reach);
    broad.MoveProxy(id, box, now - at[k]);
    tight[static_cast<std::size_t>(id)] = box;
    at[k] = now;
  }
  // b2BroadPhase's callback: a candidate pair (fat boxes overlap), perhaps one already kept.
  void AddPair(void* a, void* b) {
    const int ka = static_cast<int>(reinterpret_cast<std::intptr_t>(a));
    const int kb = static_cast<int>(reinterpret_cast<std::intptr_t>(b));
    const int boxes = field.statics;
    if (ka < boxes && kb < boxes) return;  // two boxes never pair, as ours without movers
    if (known.insert(Key(ka, kb)).second) contacts.push_back({ka, kb, false});
  }
  double Run(int steps) {
    auto t0 = Clock::now();
    for (int s = 0; s < steps; ++s) {
      for (int i = 0; i < field.statics; ++i)
        Move(static_cast<std::size_t>(i), field.WobbleAt(i, s), ReachOf(field.StaticYawDegrees(i)));
      for (int b = 0; b < kMovers; ++b) Move(static_cast<std::size_t>(field.statics + b), field.MoverAt(b, s), 0.5f);
      broad.UpdatePairs(this);
      for (std::size_t c = 0; c < contacts.size();) {
        Contact& k = contacts[c];
        const int ia = proxies[static_cast<std::size_t>(k.a)], ib = proxies[static_cast<std::size_t>(k.b)];
        if (!broad.TestOverlap(ia, ib)) {
          known.erase(Key(k.a, k.b));
          k = contacts.back();
          contacts.pop_back();
          continue;
        }
        const bool touching = b2TestOverlap(tight[static_cast<std::size_t>(ia)], tight[static_cast<std::size_t>(ib)]);
        if (touching && !k.touching) ++enters;
        k.touching = touching;
        ++c;
      }
    }
    return Seconds(t0, Clock::now());
  }
};
#endif

void BM_TriggersVsTree(benchmark::State& state) {
  const int statics = static_cast<int>(state.range(0));
  const bool bodies = state.range(1) != 0;
  Engine engine(PeerConfig(3));
  TriggerField field(statics);
  OurTriggers ours(field, bodies);
  PhysicsWorld& world = engine.Physics();
  ours.Run(world, 20);  // warm the tables
#ifdef TALLY_HAVE_BOX2D
  TreeTriggers peer(field);
  peer.Run(20);
#endif
  constexpr int kRounds = 5;
  double oursBest = 1e9, peerBest = 1e9;
  std::uint64_t hash = 0;
  long long events = 0;
  for (auto _ : state) {
    for (int r = 0; r < kRounds; ++r) {  // interleaved, best of each: load spikes hit both
      PeerEnterHasher::hash = 1469598103934665603ull;
      PeerEnterHasher::events = 0;
      oursBest = std::min(oursBest, ours.Run(world, kPeriod));
      hash = PeerEnterHasher::hash;
      events = PeerEnterHasher::events;
#ifdef TALLY_HAVE_BOX2D
      peerBest = std::min(peerBest, peer.Run(kPeriod));
#endif
    }
  }
  // The same run through the reference path (every pair tested) must raise the same events;
  // with ten thousand bodies that path is slow, so it checks a shorter stretch.
  const int checked = bodies && statics > 2000 ? 20 : kPeriod;
  const auto [bruteSeconds, bruteResult] = ours.RunFromParked(world, checked, false);
  const bool same = ours.RunFromParked(world, checked, true).events == bruteResult;
  state.counters["ours_us_per_step"] = oursBest / kPeriod * 1e6;
  state.counters["brute_us_per_step"] = bruteSeconds / checked * 1e6;
  state.counters["events"] = static_cast<double>(events);
  state.counters["event_hash_lo"] = static_cast<double>(hash & 0xFFFFFFu);
  state.counters["same_events"] = same ? 1 : 0;
#ifdef TALLY_HAVE_BOX2D
  state.counters["tree_us_per_step"] = peerBest / kPeriod * 1e6;
  state.counters["ratio_to_tree"] = oursBest / peerBest;  // goal <= 1.0
#endif
}
BENCHMARK(BM_TriggersVsTree)
    ->ArgNames({"statics", "bodies"})
    ->ArgsProduct({{300, 1000, 10000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The N boxes kinematic and every one moving a little every step, as food does when a
// level shakes it: what a broadphase that only moves what moved must still handle well.
void BM_MovingBoxesVsBroadPhase(benchmark::State& state) {
  const int statics = static_cast<int>(state.range(0));
  Engine engine(PeerConfig(3));
  TriggerField field(statics);
  OurTriggers ours(field, true);
  ours.boxesMove = true;
  PhysicsWorld& world = engine.Physics();
  ours.Run(world, 20);
#ifdef TALLY_HAVE_BOX2D
  BroadPhaseTriggers peer(field);
  peer.Run(20);
#endif
  constexpr int kRounds = 5;
  double oursBest = 1e9, peerBest = 1e9;
  std::uint64_t hash = 0;
  long long events = 0, peerEvents = 0;
  for (auto _ : state) {
    for (int r = 0; r < kRounds; ++r) {
      PeerEnterHasher::hash = 1469598103934665603ull;
      PeerEnterHasher::events = 0;
      oursBest = std::min(oursBest, ours.Run(world, kPeriod));
      hash = PeerEnterHasher::hash;
      events = PeerEnterHasher::events;
#ifdef TALLY_HAVE_BOX2D
      peer.enters = 0;
      peerBest = std::min(peerBest, peer.Run(kPeriod));
      peerEvents = peer.enters;
#endif
    }
  }
  const int checked = statics > 2000 ? 20 : kPeriod;
  const bool same =
      ours.RunFromParked(world, checked, true).events == ours.RunFromParked(world, checked, false).events;
  state.counters["ours_us_per_step"] = oursBest / kPeriod * 1e6;
  state.counters["events"] = static_cast<double>(events);
  state.counters["event_hash_lo"] = static_cast<double>(hash & 0xFFFFFFu);
  state.counters["same_events"] = same ? 1 : 0;
#ifdef TALLY_HAVE_BOX2D
  state.counters["box2d_events"] = static_cast<double>(peerEvents);  // tight axis-aligned boxes: a few more
  state.counters["box2d_us_per_step"] = peerBest / kPeriod * 1e6;
  state.counters["ratio_to_box2d"] = oursBest / peerBest;  // goal <= 1.0
#endif
}
BENCHMARK(BM_MovingBoxesVsBroadPhase)
    ->ArgName("statics")
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// --- a real level, played by the autopilot ---------------------------------------------------

long long CreationCounter() { return engine_internal::S().nextCreationIndex; }

/// Starts the game at the start menu and lets the autopilot play until a level's food lies
/// on the stage. Returns false when it never gets there.
bool PlayIntoALevel(Engine& engine, Autopilot& bot, long long& frame) {
  engine.LoadSceneNow("StartMenuScene");
  const int foodLayer = engine.Project().LayerIndex("SnakeFood");
  for (; frame < 1200; ++frame) {
    engine.Frame(1.0f / 60.0f, bot.Next(frame, FrameInput{}));
    int food = 0;
    for (BoxCollider* c : FindObjectsOfType<BoxCollider>())
      if (c->gameObject.layer == foodLayer) ++food;
    if (food >= 10) return true;
  }
  return false;
}

/// Copies every wallet of food 99 times, stacked above the original, out of the snake's
/// reach: the engine carries a hundred times the food while the play stays the same.
int MultiplyFood(Engine& engine, int factor) {
  const int foodLayer = engine.Project().LayerIndex("SnakeFood");
  std::vector<GameObject*> food;
  for (BoxCollider* c : FindObjectsOfType<BoxCollider>()) {
    Transform* parent = c->gameObject.transform.Parent();
    if (c->gameObject.layer == foodLayer && (!parent || parent->gameObject.layer != foodLayer))
      food.push_back(&c->gameObject);
  }
  for (GameObject* f : food) {
    const Vector3 at = f->transform.Position();
    const Quaternion turn = f->transform.Rotation();
    for (int k = 1; k < factor; ++k)
      Instantiate(*f, at + Vector3{0, 2.5f * static_cast<float>(k), 0}, turn, f->transform.Parent());
  }
  return static_cast<int>(food.size()) * factor;
}

void BM_LevelWithHundredfoldFood(benchmark::State& state) {
  Engine engine(PeerConfig(5));
  Autopilot bot(6);
  long long frame = 0;
  if (!PlayIntoALevel(engine, bot, frame)) {
    state.SkipWithError("the autopilot never reached a level");
    return;
  }
  const int food = MultiplyFood(engine, 100);
  for (int i = 0; i < 60; ++i, ++frame) engine.Frame(1.0f / 60.0f, bot.Next(frame, FrameInput{}));
  std::vector<double> ms, cpuMs;
  for (auto _ : state) {
    for (int i = 0; i < 600; ++i, ++frame) {
      const FrameInput input = bot.Next(frame, FrameInput{});
      auto t0 = Clock::now();
      const double c0 = ThreadSeconds();
      engine.Frame(1.0f / 60.0f, input);
      cpuMs.push_back((ThreadSeconds() - c0) * 1e3);
      ms.push_back(Seconds(t0, Clock::now()) * 1e3);
    }
  }
  state.counters["food"] = food;
  state.counters["colliders"] = engine.Physics().ColliderCount();
  state.counters["median_ms"] = Percentile(ms, 0.5);
  state.counters["p99_ms"] = Percentile(ms, 0.99);  // goal < 1
  state.counters["cpu_median_ms"] = Percentile(cpuMs, 0.5);
  state.counters["cpu_p99_ms"] = Percentile(cpuMs, 0.99);  // the same goal, without other processes' slices
}
BENCHMARK(BM_LevelWithHundredfoldFood)->Iterations(1)->Unit(benchmark::kMillisecond);

// FindObjectsOfType against a compact typed loop that gives the same answer: a plain array
// of the same components, filtered by the same test, into a fresh list.
void FindRatio(benchmark::State& state, int foodFactor) {
  Engine engine(PeerConfig(5));
  Autopilot bot(6);
  long long frame = 0;
  if (!PlayIntoALevel(engine, bot, frame)) {
    state.SkipWithError("the autopilot never reached a level");
    return;
  }
  if (foodFactor > 1) MultiplyFood(engine, foodFactor);
  engine.Frame(1.0f / 60.0f, bot.Next(frame++, FrameInput{}));
  const std::vector<Rigidbody*> compact = FindObjectsOfType<Rigidbody>(true);
  auto typedLoop = [&] {
    std::vector<Rigidbody*> out;
    out.reserve(compact.size());
    for (Rigidbody* r : compact)
      if (!r->DestroyMarked() && r->IsActiveAndEnabled()) out.push_back(r);
    return out;
  };
  if (typedLoop().size() != FindObjectsOfType<Rigidbody>().size()) {
    state.SkipWithError("the two lookups disagree");
    return;
  }
  double oursNs = 0, loopNs = 0;
  std::size_t found = 0;
  constexpr int kCalls = 200;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) found += FindObjectsOfType<Rigidbody>().size();
    auto t1 = Clock::now();
    for (int i = 0; i < kCalls; ++i) found += typedLoop().size();
    auto t2 = Clock::now();
    oursNs += Seconds(t0, t1) * 1e9 / kCalls;
    loopNs += Seconds(t1, t2) * 1e9 / kCalls;
  }
  benchmark::DoNotOptimize(found);
  state.counters["components"] = static_cast<double>(engine_detail::AllComponentsSnapshot().size());
  state.counters["bodies"] = static_cast<double>(compact.size());
  state.counters["find_ns"] = oursNs / static_cast<double>(state.iterations());
  state.counters["typed_loop_ns"] = loopNs / static_cast<double>(state.iterations());
  state.counters["ratio"] = oursNs / loopNs;  // goal <= 2
}
void BM_FindObjectsOfTypeMain(benchmark::State& state) { FindRatio(state, 1); }
void BM_FindObjectsOfTypeFoodx100(benchmark::State& state) { FindRatio(state, 100); }
BENCHMARK(BM_FindObjectsOfTypeMain)->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindObjectsOfTypeFoodx100)->Iterations(20)->Unit(benchmark::kMicrosecond);

// --- Update dispatch against a compact typed loop ---------------------------------------------

class PeerMover : public Component {
 public:
  long long ticks = 0;
  void Update() override { ++ticks; }
};

// The same virtual call on objects of the same size laid out one after another.
struct CompactBase {
  virtual ~CompactBase() = default;
  virtual void Update() = 0;
};
struct CompactMover final : CompactBase {
  char body[sizeof(PeerMover) - sizeof(void*) - sizeof(long long)] = {};
  long long ticks = 0;
  void Update() override { ++ticks; }
};
// The loop above is not a virtual call at all: the compiler sees that CompactMover is the
// only type behind CompactBase and adds to `ticks` in place. This one makes the call each
// time, as a dispatch over types it cannot know must.
struct CalledBase {
  virtual ~CalledBase() = default;
  virtual void Update() = 0;
};
struct CalledMover final : CalledBase {
  char body[sizeof(PeerMover) - sizeof(void*) - sizeof(long long)] = {};
  long long ticks = 0;
  [[gnu::noinline]] void Update() override { ++ticks; }
};

void BM_DispatchVsCompactLoop(benchmark::State& state) {
  constexpr int kCount = 10000;
  Engine engine(PeerConfig(1));
  for (int i = 0; i < kCount; ++i) {
    GameObject& o = GameObject::Create("Mover");
    o.AddComponent<PeerMover>();
    if (i % 3 == 0) GameObject::Create("Spacer");  // objects made between, as in a level
  }
  engine.RunFrames(3, 1.0f / 60.0f);
  std::vector<CompactMover> compact(kCount);
  std::vector<CompactBase*> list;
  for (CompactMover& m : compact) list.push_back(&m);
  std::vector<CalledMover> called(kCount);
  std::vector<CalledBase*> calledList;
  for (CalledMover& m : called) calledList.push_back(&m);
  // The best of the iterations on each side: on a shared machine the sums mostly measure
  // who else was running.
  double oursBest = 1e9, loopBest = 1e9, calledBest = 1e9;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int r = 0; r < 20; ++r) engine.Frame(1.0f / 60.0f);
    auto t1 = Clock::now();
    for (int r = 0; r < 20; ++r) {
      for (CompactBase* m : list) m->Update();
      benchmark::ClobberMemory();
    }
    auto t2 = Clock::now();
    for (int r = 0; r < 20; ++r) {
      for (CalledBase* m : calledList) m->Update();
      benchmark::ClobberMemory();
    }
    auto t3 = Clock::now();
    oursBest = std::min(oursBest, Seconds(t0, t1));
    loopBest = std::min(loopBest, Seconds(t1, t2));
    calledBest = std::min(calledBest, Seconds(t2, t3));
  }
  state.counters["frame_us"] = oursBest / 20 * 1e6;
  state.counters["compact_us"] = loopBest / 20 * 1e6;
  state.counters["compact_called_us"] = calledBest / 20 * 1e6;
  state.counters["ratio"] = oursBest / loopBest;
  state.counters["ratio_to_calls"] = oursBest / calledBest;  // goal <= 2
}
BENCHMARK(BM_DispatchVsCompactLoop)->Iterations(50)->Unit(benchmark::kMillisecond);

// --- tweens against tweeny ------------------------------------------------------------------

void BM_Tweens64kVsTweeny(benchmark::State& state) {
  constexpr int kTweens = 64000;
  constexpr int kUpdates = 100;
  Engine engine(PeerConfig(1));
  std::vector<float> ours(kTweens, 0.0f);
  for (int i = 0; i < kTweens; ++i) {
    float* v = &ours[static_cast<std::size_t>(i)];
    Tweens::To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 60.0f + static_cast<float>(i % 7) * 0.01f);
  }
  TweenSystem& system = engine.Tweens();
  system.Update(kStep, kStep);
#ifdef TALLY_HAVE_TWEENY
  std::vector<tweeny::tween<float>> peers;
  std::vector<float> theirs(kTweens, 0.0f);
  peers.reserve(kTweens);
  for (int i = 0; i < kTweens; ++i)
    // tweeny keeps a duration as 16-bit milliseconds (at most 65.5 s; 1000 s would wrap to
    // about 20 s): both sides run a minute, and both stay active through every update.
    peers.push_back(tweeny::from(0.0f).to(1.0f).during(60000 + (i % 7) * 10).via(tweeny::easing::quadraticOut));
#endif
  double oursBest = 1e9, peerBest = 1e9;
  for (auto _ : state) {
    for (int u = 0; u < kUpdates; ++u) {
      auto t0 = Clock::now();
      system.Update(kStep, kStep);
      auto t1 = Clock::now();
      oursBest = std::min(oursBest, Seconds(t0, t1));
#ifdef TALLY_HAVE_TWEENY
      for (std::size_t i = 0; i < peers.size(); ++i) theirs[i] = peers[i].step(20);
      benchmark::ClobberMemory();
      peerBest = std::min(peerBest, Seconds(t1, Clock::now()));
#endif
    }
  }
  state.counters["ours_us"] = oursBest * 1e6;
  state.counters["active"] = system.ActiveCount();
#ifdef TALLY_HAVE_TWEENY
  long long peersRunning = 0;
  for (const auto& p : peers) peersRunning += p.progress() < 1.0f;
  state.counters["tweeny_active"] = static_cast<double>(peersRunning);  // all of them: no wrapped duration
  state.counters["tweeny_us"] = peerBest * 1e6;
  state.counters["ratio"] = oursBest / peerBest;  // goal <= 1.0
#endif
}
BENCHMARK(BM_Tweens64kVsTweeny)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- the autopilot: allocations per frame and headless speed -----------------------------------

void BM_AutopilotPlays(benchmark::State& state) {
  constexpr long long kFrames = 60 * 90;  // a minute and a half of play
  long long spawnFrames = 0, quietFrames = 0, quietWithAllocs = 0;
  std::uint64_t quietAllocs = 0, maxQuiet = 0, spawnAllocs = 0;
  double seconds = 0, cpuSeconds = 0;
  for (auto _ : state) {
    Engine engine(PeerConfig(9));
    Autopilot bot(10);
    engine.LoadSceneNow("StartMenuScene");
    for (long long frame = 0; frame < kFrames; ++frame) {
      // Headless play is timed with the bot's look at the scene; the allocations counted
      // are the frame's own.
      auto t0 = Clock::now();
      const double c0 = ThreadSeconds();
      const FrameInput input = bot.Next(frame, FrameInput{});
      const long long created = CreationCounter();
      const std::uint64_t before = AllocCounter::Count();
      AllocCounter::Trace(frame >= 2);
      engine.Frame(1.0f / 60.0f, input);
      AllocCounter::Trace(false);
      const std::uint64_t allocs = AllocCounter::Count() - before;
      seconds += Seconds(t0, Clock::now());
      cpuSeconds += ThreadSeconds() - c0;
      AllocCounter::Trace(true);
      AllocCounter::Mark(CreationCounter() != created ? "=== spawn frame" : "=== quiet frame");
      AllocCounter::Trace(false);
      if (CreationCounter() != created || frame < 2) {
        ++spawnFrames;
        spawnAllocs += allocs;
        continue;
      }
      ++quietFrames;
      quietAllocs += allocs;
      maxQuiet = std::max(maxQuiet, allocs);
      if (allocs) ++quietWithAllocs;
    }
  }
  state.counters["frames"] = static_cast<double>(kFrames);
  state.counters["spawn_frames"] = static_cast<double>(spawnFrames);
  state.counters["allocs_per_spawn_frame"] = spawnFrames ? static_cast<double>(spawnAllocs) / spawnFrames : 0;
  state.counters["allocs_per_quiet_frame"] = quietFrames ? static_cast<double>(quietAllocs) / quietFrames : 0;  // goal 0
  state.counters["quiet_frames_allocating"] = static_cast<double>(quietWithAllocs);
  state.counters["max_allocs_quiet_frame"] = static_cast<double>(maxQuiet);
  state.counters["x_realtime"] = static_cast<double>(kFrames) / 60.0 / seconds;  // goal >= 2000
  state.counters["x_realtime_cpu"] = static_cast<double>(kFrames) / 60.0 / cpuSeconds;  // the same on CPU time
}
BENCHMARK(BM_AutopilotPlays)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
