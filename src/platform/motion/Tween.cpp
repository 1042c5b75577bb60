// The tween system: running tweens live in slots (stable addresses, reused through a free
// list, a generation per reuse so stale handles are harmless); the shortcuts of Tween.h
// fill a slot, and the frame's tween step advances them.
#include "platform/motion/Tween.h"

#include "platform/base/Context.h"
#include "platform/core/GameObject.h"
#include "platform/base/Random.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

enum class Kind : std::uint8_t {
  Move,
  LocalMove,
  Rotate,
  LocalRotate,
  Scale,
  Anchor,
  PunchScale,
  PunchPosition,
  ShakePosition,
  ShakeAnchor,
  Float,
  Int64,
  MoveOnto,
  Sequence,
};

enum class State : std::uint8_t { Free, Running, Dead };

// Small, seedable generator for shakes: each shake draws its seed from the shared
// generator once, and every loop of it replays the same path.
struct SplitMix {
  std::uint64_t state = 0;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1u << 24); }  // [0, 1)
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
};

// A sequence's tween; the generation tells a slot reused since apart from it.
struct ChildRef {
  std::uint32_t index;
  std::uint32_t generation;
};

// What only some kinds read, or only once in a while: kept apart so that the walk over
// the running tweens streams through small records.
struct Cold {
  float startInSequence = 0;
  bool snapping = false;
  bool fadeOut = true;
  std::shared_ptr<Object::Life> targetLife;  // keeps Slot::life valid
  std::shared_ptr<Object::Life> destinationLife;  // MoveOnto: whether its destination is still there
  Transform* destination = nullptr;
  Quaternion qfrom{1, 0, 0, 0}, qto{1, 0, 0, 0};
  std::int64_t ifrom = 0, ito = 0;

  // punch and shake
  int vibrato = 10;
  float elasticity = 1;
  float strength = 0;
  float randomness = 90;
  std::uint64_t seed = 0;
  int segment = -1;  // shake: key index reached
  Vector3 keyPrev{0, 0, 0}, keyCur{0, 0, 0}, dir{1, 0, 0};
  SplitMix rng;

  std::function<float()> getFloat;
  std::function<void(float)> setFloat;  // a setter too big for Slot::floatSetter's own storage
  std::function<std::int64_t()> getInt;
  std::function<void(std::int64_t)> setInt;
  std::function<void()> onUpdate;
  std::function<void()> onComplete;
  std::vector<ChildRef> children;  // a sequence's tweens, in order
};

// What every update of a move, scale, anchor or float tween reads. A float tween keeps
// its start and end in from.x and to.x (both came in as floats, so nothing is lost).
struct Slot {
  std::uint32_t generation = 1;
  State state = State::Free;
  Kind kind = Kind::Float;
  bool unscaled = false;
  bool started = false;      // start value captured
  bool inSequence = false;   // driven by its sequence, not by the update walk
  bool doneInLoop = false;   // a sequence's child: finished in the current loop
  bool hasOnUpdate = false;
  int loops = 1;
  int loopsDone = 0;
  float duration = 0;
  float elapsed = 0;
  std::uint32_t createdInUpdate = 0;  // the update it was made in (0: outside one)
  Object* target = nullptr;      // Transform or RectTransform, by kind
  Object::Life* life = nullptr;  // the target's life record, when it has one
  Vector3 from{0, 0, 0}, to{0, 0, 0};
  Cold* cold = nullptr;
  Tweens::tween_detail::FloatSetter floatSetter;  // Kind::Float
};

// Slots in fixed chunks: indexing is two loads, and a slot never moves, so a callback
// that starts tweens cannot pull a running tween (or the callback itself) from under us.
class SlotStore {
 public:
  static constexpr std::size_t kChunk = 256;
  Slot& operator[](std::size_t i) { return _chunks[i / kChunk][i % kChunk]; }
  const Slot& operator[](std::size_t i) const { return _chunks[i / kChunk][i % kChunk]; }
  std::size_t size() const { return _count; }
  Slot* Chunk(std::size_t c) { return _chunks[c].get(); }
  void emplace_back() {
    if (_count % kChunk == 0) {
      _chunks.push_back(std::make_unique<Slot[]>(kChunk));
      _colds.push_back(std::make_unique<Cold[]>(kChunk));
      for (std::size_t i = 0; i < kChunk; ++i) _chunks.back()[i].cold = &_colds.back()[i];
    }
    ++_count;
  }

 private:
  std::vector<std::unique_ptr<Slot[]>> _chunks;
  std::vector<std::unique_ptr<Cold[]>> _colds;
  std::size_t _count = 0;
};

int Segments(const Slot& s) { return std::max(2, static_cast<int>(static_cast<float>(s.cold->vibrato) * s.duration)); }

// Key i of a punch: the punch itself, then swings that shrink linearly, every other one
// reversed and scaled by the elasticity; the last key is the start again.
Vector3 PunchKey(const Slot& s, int i, int count) {
  if (i < 0 || i >= count - 1) return Vector3(0);
  float magnitude = static_cast<float>(count - 1 - i) / static_cast<float>(count - 1);
  return s.to * (i % 2 == 0 ? magnitude : -magnitude * s.cold->elasticity);
}

// The smooth rise of one swing; the overall progress already carries the tween ease.
float Swing(float local) { return 0.5f - 0.5f * std::cos(local * 3.14159265358979f); }

Vector3 PunchOffset(const Slot& s, float u) {
  const int count = Segments(s);
  float pos = u * static_cast<float>(count);
  int seg = std::min(count - 1, static_cast<int>(pos));
  return glm::mix(PunchKey(s, seg - 1, count), PunchKey(s, seg, count), Swing(pos - static_cast<float>(seg)));
}

bool IsPlanar(const Slot& s) { return s.kind == Kind::ShakeAnchor; }

void ShakeAdvanceKey(Slot& s, int count) {
  ++s.cold->segment;
  s.cold->keyPrev = s.cold->keyCur;
  if (s.cold->segment >= count - 1) {
    s.cold->keyCur = Vector3(0);
    return;
  }
  constexpr float kDeg = 3.14159265358979f / 180.0f;
  const float randomness = std::clamp(s.cold->randomness, 0.0f, 180.0f) * kDeg;
  if (s.cold->segment == 0) {
    if (IsPlanar(s)) {
      float a = s.cold->rng.Range(0, 360) * kDeg;
      s.cold->dir = {std::cos(a), std::sin(a), 0};
    } else {
      float z = s.cold->rng.Range(-1, 1), a = s.cold->rng.Range(0, 360) * kDeg, r = std::sqrt(std::max(0.0f, 1 - z * z));
      s.cold->dir = {r * std::cos(a), r * std::sin(a), z};
    }
  } else {
    // Each shake leaves roughly opposite to the last one, turned by up to `randomness`.
    Vector3 back = -s.cold->dir;
    Vector3 axis;
    float angle;
    if (IsPlanar(s)) {
      axis = {0, 0, 1};
      angle = s.cold->rng.Range(-randomness, randomness);
    } else {
      Vector3 helper = std::fabs(back.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
      Vector3 p1 = glm::normalize(glm::cross(back, helper));
      Vector3 p2 = glm::cross(back, p1);
      float a = s.cold->rng.Range(0, 360) * kDeg;
      axis = p1 * std::cos(a) + p2 * std::sin(a);
      angle = s.cold->rng.Range(0, randomness);
    }
    s.cold->dir = glm::normalize(glm::angleAxis(angle, axis) * back);
  }
  float magnitude = s.cold->strength;
  if (s.cold->fadeOut) magnitude *= static_cast<float>(count - 1 - s.cold->segment) / static_cast<float>(count - 1);
  s.cold->keyCur = s.cold->dir * magnitude;
}

void ShakeRestart(Slot& s) {
  s.cold->rng.state = s.cold->seed;
  s.cold->segment = -1;
  s.cold->keyCur = Vector3(0);
  s.cold->dir = {1, 0, 0};
}

Vector3 ShakeOffset(Slot& s, float u) {
  const int count = Segments(s);
  float pos = u * static_cast<float>(count);
  int seg = std::min(count - 1, static_cast<int>(pos));
  if (seg < s.cold->segment) ShakeRestart(s);  // progress never runs back within a loop; be safe
  while (s.cold->segment < seg) ShakeAdvanceKey(s, count);
  return glm::mix(s.cold->keyPrev, s.cold->keyCur, Swing(pos - static_cast<float>(seg)));
}

Vector3 Snap(Vector3 v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }

Quaternion ShortestSlerp(const Quaternion& a, const Quaternion& b, float t) {
  Quaternion end = glm::dot(a, b) < 0 ? -b : b;
  return glm::normalize(glm::slerp(a, end, t));
}

}  // namespace

// [SECTION] The system ------------------------------------------------------------------------

struct TweenSystem::Impl {
  SlotStore slots;
  std::vector<std::uint32_t> freeSlots;
  std::vector<std::uint32_t> pendingRelease;
  int depth = 0;  // > 0 while user code (a callback, a setter) may be running
  bool inUpdate = false;
  std::uint32_t updateSerial = 1;  // wraps after 2^32 updates; only a same-serial maker waits
  long long made = 0;              // tweens made since the system began


  struct Scope {
    Impl& impl;
    explicit Scope(Impl& i) : impl(i) { ++impl.depth; }
    ~Scope() {
      if (--impl.depth == 0) impl.FlushReleases();
    }
  };

  Slot* Find(std::uint32_t id, std::uint32_t generation) {
    if (id == 0 || id > slots.size()) return nullptr;
    Slot& s = slots[id - 1];
    return s.generation == generation && s.state == State::Running ? &s : nullptr;
  }

  bool Alive(std::uint32_t index, std::uint32_t generation) const {
    const Slot& s = slots[index];
    return s.generation == generation && s.state == State::Running;
  }

  std::uint32_t Create(Kind kind, float duration) {
    ++made;
    std::uint32_t index;
    if (!freeSlots.empty()) {
      index = freeSlots.back();
      freeSlots.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots.size());
      slots.emplace_back();
      // Every slot may come to be released and freed at once: room for all of them now,
      // while a tween is being made anyway, so that ending tweens never allocates.
      if (freeSlots.capacity() < slots.size()) freeSlots.reserve(2 * slots.size());
      if (pendingRelease.capacity() < slots.size()) pendingRelease.reserve(2 * slots.size());
    }
    Slot& s = slots[index];
    const std::uint32_t generation = s.generation;
    Cold* cold = s.cold;
    std::vector<ChildRef> keepCapacity;
    keepCapacity.swap(cold->children);
    *cold = Cold{};
    cold->children.swap(keepCapacity);
    s = Slot{};
    s.cold = cold;
    s.generation = generation;
    s.state = State::Running;
    s.kind = kind;
    s.duration = std::max(0.0f, duration);
    s.createdInUpdate = inUpdate ? updateSerial : 0;
    return index;
  }

  void Release(std::uint32_t index) {
    Slot& s = slots[index];
    s.state = State::Dead;
    if (depth > 0) {
      pendingRelease.push_back(index);
      return;
    }
    Free(index);
  }

  void Free(std::uint32_t index) {
    Slot& s = slots[index];
    s.state = State::Free;
    ++s.generation;
    s.cold->getFloat = nullptr;
    s.cold->setFloat = nullptr;
    s.floatSetter.call = nullptr;
    s.cold->getInt = nullptr;
    s.cold->setInt = nullptr;
    s.cold->onUpdate = nullptr;
    s.hasOnUpdate = false;
    s.cold->onComplete = nullptr;
    s.cold->targetLife.reset();
    s.cold->destinationLife.reset();
    s.cold->destination = nullptr;
    s.life = nullptr;
    s.target = nullptr;
    s.cold->children.clear();
    freeSlots.push_back(index);
  }

  void FlushReleases() {
    // Freeing runs destructors of captured state, which may be user code; keep the
    // depth raised so anything it kills is queued too.
    ++depth;
    for (std::size_t i = 0; i < pendingRelease.size(); ++i) Free(pendingRelease[i]);
    pendingRelease.clear();
    --depth;
  }

  static bool TargetGone(const Slot& s) { return s.life && !s.life->target; }

  // Whom a failing callback is blamed on in the log: the tween's target, or the object
  // it was tied to with SetTarget (a game object is named through its transform).
  static const Component* Owner(const Slot& s) {
    const Object* owner = s.target ? s.target : s.life ? s.life->target : nullptr;
    if (const auto* component = dynamic_cast<const Component*>(owner)) return component;
    if (const auto* object = dynamic_cast<const GameObject*>(owner)) return &object->transform;
    return nullptr;
  }

  template <class F> bool CallUser(std::uint32_t index, const char* what, F&& f) {
    bool ok = true;
    const Component* owner = Owner(slots[index]);
    Scope scope(*this);
    engine_detail::Guarded(owner, what, [&] {
      try {
        f();
      } catch (...) {
        ok = false;
        throw;
      }
    });
    return ok;
  }

  Transform& T(const Slot& s) { return *static_cast<Transform*>(s.target); }
  Vector2& Anchor(const Slot& s) {
    auto anchorOf = engine_internal::S().hooks.anchorOf;
    if (!anchorOf) throw std::logic_error("The engine has not set the world's hook for anchored positions");
    return anchorOf(*s.target);
  }

  // Takes the start value; false when the tween had to be killed (a throwing getter).
  bool Capture(std::uint32_t index) {
    Slot& s = slots[index];
    s.started = true;
    switch (s.kind) {
      case Kind::Move: s.from = T(s).Position(); break;
      case Kind::LocalMove: s.from = T(s).LocalPosition(); break;
      case Kind::Rotate: s.cold->qfrom = T(s).Rotation(); break;
      case Kind::LocalRotate: s.cold->qfrom = T(s).LocalRotation(); break;
      case Kind::Scale: s.from = T(s).LocalScale(); break;
      case Kind::Anchor: s.from = Vector3(Anchor(s), 0); break;
      case Kind::PunchScale: s.from = T(s).LocalScale(); break;
      case Kind::PunchPosition: s.from = T(s).LocalPosition(); break;
      case Kind::ShakePosition: s.from = T(s).LocalPosition(); ShakeRestart(s); break;
      case Kind::ShakeAnchor: s.from = Vector3(Anchor(s), 0); ShakeRestart(s); break;
      case Kind::Float: {
        float v = 0;
        if (!CallUser(index, "tween getter", [&] { v = slots[index].cold->getFloat(); })) return false;
        slots[index].from.x = v;
        break;
      }
      case Kind::Int64: {
        std::int64_t v = 0;
        if (!CallUser(index, "tween getter", [&] { v = slots[index].cold->getInt(); })) return false;
        slots[index].cold->ifrom = v;
        break;
      }
      case Kind::MoveOnto: break;  // its start is taken when it is made
      case Kind::Sequence: break;
    }
    return true;
  }

  // Writes the value at linear progress t (0..1); t = 1 lands exactly on the end value.
  // False when a throwing setter killed it.
  bool Apply(std::uint32_t index, float t) {
    Slot& s = slots[index];
    const bool end = t >= 1;
    const float e = end ? 1.0f : Tweens::Ease(t);
    switch (s.kind) {
      case Kind::Move: T(s).SetPosition(end ? s.to : glm::mix(s.from, s.to, e)); break;
      case Kind::LocalMove: T(s).SetLocalPosition(end ? s.to : glm::mix(s.from, s.to, e)); break;
      case Kind::Rotate: T(s).SetRotation(end ? s.cold->qto : ShortestSlerp(s.cold->qfrom, s.cold->qto, e)); break;
      case Kind::LocalRotate: T(s).SetLocalRotation(end ? s.cold->qto : ShortestSlerp(s.cold->qfrom, s.cold->qto, e)); break;
      case Kind::Scale: T(s).SetLocalScale(end ? s.to : glm::mix(s.from, s.to, e)); break;
      case Kind::Anchor: {
        Vector3 v = end ? s.to : glm::mix(s.from, s.to, e);
        if (s.cold->snapping) v = Snap(v);
        Anchor(s) = Vector2(v);
        break;
      }
      case Kind::PunchScale: T(s).SetLocalScale(end ? s.from : s.from + PunchOffset(s, e)); break;
      case Kind::PunchPosition: T(s).SetLocalPosition(end ? s.from : s.from + PunchOffset(s, e)); break;
      case Kind::ShakePosition:
      case Kind::ShakeAnchor: {
        Vector3 v = end ? s.from : s.from + ShakeOffset(s, e);
        if (s.cold->snapping) v = Snap(v);
        if (s.kind == Kind::ShakePosition)
          T(s).SetLocalPosition(v);
        else
          Anchor(s) = Vector2(v);
        break;
      }
      case Kind::Float: {
        const float v = end ? s.to.x : FloatAt(s, e);
        return CallUser(index, "tween setter", [&] { slots[index].floatSetter.call(slots[index].floatSetter.storage, v); });
      }
      case Kind::Int64: {
        std::int64_t v = s.cold->ito;
        if (!end) {
          long double span = static_cast<long double>(s.cold->ito) - static_cast<long double>(s.cold->ifrom);
          v = s.cold->ifrom + static_cast<std::int64_t>(std::llround(static_cast<double>(span * e)));
        }
        return CallUser(index, "tween setter", [&] { slots[index].cold->setInt(v); });
      }
      case Kind::MoveOnto: {
        if (!s.cold->destinationLife->target) break;  // the destination went first: stay
        const Vector3 start = s.from;
        T(s).SetPosition(start + (s.cold->destination->Position() - start) * Math::Clamp01(e));
        break;
      }
      case Kind::Sequence: break;
    }
    return true;
  }

  // Runs the tween's OnUpdate; false when that (or anything else) ended the tween.
  bool NotifyUpdate(std::uint32_t index, std::uint32_t generation) {
    if (slots[index].hasOnUpdate) CallUser(index, "tween OnUpdate", [&] { slots[index].cold->onUpdate(); });
    return Alive(index, generation);
  }

  void NotifyComplete(std::uint32_t index) {
    if (slots[index].cold->onComplete) CallUser(index, "tween OnComplete", [&] { slots[index].cold->onComplete(); });
  }

  // Stops a tween for good. With `complete`, the end value is applied and OnComplete runs
  // first (for a sequence: its unfinished tweens in order, then its own).
  void Kill(std::uint32_t index, bool complete) {
    Slot& s = slots[index];
    if (s.state != State::Running) return;
    const std::uint32_t generation = s.generation;
    if (complete && !TargetGone(s)) {
      Scope scope(*this);
      if (s.kind == Kind::Sequence) {
        for (std::size_t k = 0; k < slots[index].cold->children.size(); ++k) {
          const ChildRef ref = slots[index].cold->children[k];
          const std::uint32_t child = ref.index;
          Slot& c = slots[child];
          if (c.generation != ref.generation || c.state != State::Running || c.doneInLoop || TargetGone(c)) continue;
          c.doneInLoop = true;
          if ((c.started || Capture(child)) && Apply(child, 1)) NotifyComplete(child);
          if (!Alive(index, generation)) return;
        }
      } else {
        if ((s.started || Capture(index)) && Alive(index, generation)) Apply(index, 1);
      }
      if (!Alive(index, generation)) return;
      slots[index].state = State::Dead;  // IsActive() is false inside OnComplete
      NotifyComplete(index);
    }
    Finish(index);
  }

  // Releases a tween (and a sequence's tweens) without any callback.
  void Finish(std::uint32_t index) {
    Slot& s = slots[index];
    if (s.state == State::Free) return;
    if (s.kind == Kind::Sequence)
      for (const ChildRef& ref : s.cold->children)
        if (slots[ref.index].generation == ref.generation && slots[ref.index].state == State::Running)
          Release(ref.index);
    if (s.state != State::Free) Release(index);
  }

  void Complete(std::uint32_t index) {
    slots[index].state = State::Dead;
    NotifyComplete(index);
    Finish(index);
  }

  // Counts a finished loop; true when another loop follows.
  static bool NextLoop(Slot& s) {
    if (s.loops >= 0 && s.loopsDone + 1 >= s.loops) return false;
    ++s.loopsDone;
    return true;
  }

  void AdvanceTween(std::uint32_t index, float dt) {
    Slot& s = slots[index];
    const std::uint32_t generation = s.generation;
    if (!s.started && !Capture(index)) return Kill(index, false);
    if (!Alive(index, generation)) return;
    Slot& t = slots[index];
    bool finished = false;
    if (t.duration <= 0) {
      finished = true;
    } else {
      t.elapsed += dt;
      if (t.elapsed >= t.duration) {
        if (t.loops < 0) {
          t.elapsed = std::fmod(t.elapsed, t.duration);
          if (t.kind == Kind::ShakePosition || t.kind == Kind::ShakeAnchor) ShakeRestart(t);
        } else {
          while (t.elapsed >= t.duration && NextLoop(t)) t.elapsed -= t.duration;
          if (t.elapsed >= t.duration) {
            t.elapsed = t.duration;
            finished = true;
          } else if (t.kind == Kind::ShakePosition || t.kind == Kind::ShakeAnchor) {
            ShakeRestart(t);
          }
        }
      }
    }
    const float progress = finished ? 1.0f : t.elapsed / t.duration;
    if (!Apply(index, progress)) return Kill(index, false);
    if (!NotifyUpdate(index, generation)) return;
    if (finished) Complete(index);
  }

  // Drives a sequence's tweens up to `time` seconds into the current loop.
  void RunChildren(std::uint32_t index, std::uint32_t generation, float time) {
    for (std::size_t k = 0; Alive(index, generation) && k < slots[index].cold->children.size(); ++k) {
      const ChildRef ref = slots[index].cold->children[k];
      const std::uint32_t child = ref.index;
      Slot& c = slots[child];
      if (c.generation != ref.generation || c.state != State::Running || c.doneInLoop) continue;
      if (c.cold->startInSequence > time) break;
      const std::uint32_t childGeneration = c.generation;
      if (TargetGone(c)) {
        Kill(child, false);
        continue;
      }
      if (!c.started && !Capture(child)) {
        Kill(child, false);
        continue;
      }
      Slot& d = slots[child];
      const float local = time - d.cold->startInSequence;
      const bool done = d.duration <= 0 || local >= d.duration;
      d.elapsed = done ? d.duration : local;
      if (!Apply(child, done ? 1.0f : local / d.duration)) {
        Kill(child, false);
        continue;
      }
      if (!NotifyUpdate(child, childGeneration)) continue;
      if (done) {
        slots[child].doneInLoop = true;
        NotifyComplete(child);
      }
    }
  }

  void AdvanceSequence(std::uint32_t index, float dt) {
    const std::uint32_t generation = slots[index].generation;
    if (slots[index].cold->children.empty()) return;  // waits for its first tween
    Slot& s = slots[index];
    s.started = true;
    s.elapsed += dt;
    bool finished = false;
    if (s.elapsed >= s.duration) {
      RunChildren(index, generation, s.duration);  // finish this loop's tweens first
      if (!Alive(index, generation)) return;
      Slot& t = slots[index];
      if (t.duration > 0 && NextLoop(t)) {
        t.elapsed = t.loops < 0 ? std::fmod(t.elapsed, t.duration) : std::min(t.elapsed - t.duration, t.duration);
        for (const ChildRef& ref : t.cold->children) {
          Slot& c = slots[ref.index];
          if (c.generation != ref.generation) continue;
          c.doneInLoop = false;
          c.elapsed = 0;
          if (c.kind == Kind::ShakePosition || c.kind == Kind::ShakeAnchor) ShakeRestart(c);
        }
      } else {
        t.elapsed = t.duration;
        finished = true;
      }
    }
    if (!finished) RunChildren(index, generation, slots[index].elapsed);
    if (!Alive(index, generation)) return;
    if (!NotifyUpdate(index, generation)) return;
    if (finished) Complete(index);
  }

  // In double, as the value tweens always computed it.
  static float FloatAt(const Slot& s, float e) {
    const double from = s.from.x, to = s.to.x;
    return static_cast<float>(from + (to - from) * e);
  }

  // The common case of a float tween in one pass: started, mid-way, no OnUpdate. Its
  // setter is user code: it may kill or start tweens (slots never move, and a kill while
  // the walk runs only marks the slot), and a throw kills the tween as in Apply.
  bool FastFloatStep(Slot& s, std::uint32_t index, float dt) {
    const float elapsed = s.elapsed + dt;
    if (!(elapsed < s.duration)) return false;  // a loop ends: the full path handles it
    s.elapsed = elapsed;
    const float t = elapsed / s.duration;
    const float v = FloatAt(s, t * (2 - t));
    try {
      s.floatSetter.call(s.floatSetter.storage, v);
    } catch (...) {
      engine_detail::ReportException(Owner(s), "tween setter", std::current_exception());
      Kill(index, false);
    }
    return true;
  }

  // The common case in one pass: a started transform or anchor tween, mid-way, with no
  // callback to run. No user code runs, so nothing can change under it.
  bool FastStep(Slot& s, std::uint32_t index, float dt) {
    if (!s.started || s.hasOnUpdate || !(s.duration > 0)) return false;
    if (s.kind == Kind::Float) return FastFloatStep(s, index, dt);
    if (s.kind > Kind::Anchor) return false;
    const float elapsed = s.elapsed + dt;
    if (!(elapsed < s.duration)) return false;  // a loop ends: the full path handles it
    s.elapsed = elapsed;
    const float t = elapsed / s.duration;
    const float e = t * (2 - t);
    switch (s.kind) {
      case Kind::Move: T(s).SetPosition(glm::mix(s.from, s.to, e)); break;
      case Kind::LocalMove: T(s).SetLocalPosition(glm::mix(s.from, s.to, e)); break;
      case Kind::Rotate: T(s).SetRotation(ShortestSlerp(s.cold->qfrom, s.cold->qto, e)); break;
      case Kind::LocalRotate: T(s).SetLocalRotation(ShortestSlerp(s.cold->qfrom, s.cold->qto, e)); break;
      case Kind::Scale: T(s).SetLocalScale(glm::mix(s.from, s.to, e)); break;
      case Kind::Anchor: {
        Vector3 v = glm::mix(s.from, s.to, e);
        Anchor(s) = Vector2(s.cold->snapping ? Snap(v) : v);
        break;
      }
      default: return false;
    }
    return true;
  }

  void Update(float scaledDelta, float unscaledDelta) {
    Scope scope(*this);
    inUpdate = true;
    if (++updateSerial == 0) updateSerial = 1;  // 0 marks tweens made outside an update
    const std::size_t count = slots.size();
    constexpr std::size_t kAhead = 8;
    // Chunk by chunk: callbacks may add chunks, but never move the one being walked.
    for (std::size_t base = 0; base < count; base += SlotStore::kChunk) {
      Slot* chunk = slots.Chunk(base / SlotStore::kChunk);
      const std::size_t n = std::min(SlotStore::kChunk, count - base);
      for (std::size_t j = 0; j < n; ++j) {
        // The targets and their life records lie wherever their objects were made;
        // asking for them a few tweens early hides most of that latency.
        if (j + 2 * kAhead < n) __builtin_prefetch(&chunk[j + 2 * kAhead]);  // the record itself
        if (j + kAhead < n) {
          __builtin_prefetch(chunk[j + kAhead].target);
          __builtin_prefetch(chunk[j + kAhead].life);
        }
        Step(chunk[j], static_cast<std::uint32_t>(base + j), scaledDelta, unscaledDelta);
      }
    }
    inUpdate = false;
  }

  void Step(Slot& s, std::uint32_t index, float scaledDelta, float unscaledDelta) {
    {
      if (s.state != State::Running || s.inSequence || s.createdInUpdate == updateSerial) return;
      if (TargetGone(s)) return Kill(index, false);
      const float dt = s.unscaled ? unscaledDelta : scaledDelta;
      if (FastStep(s, index, dt)) return;
      if (s.kind == Kind::Sequence)
        AdvanceSequence(index, dt);
      else
        AdvanceTween(index, dt);
    }
  }
};

namespace {
TweenSystem* CurrentTweens() {
  const EngineContext* c = CurrentContext();
  return c ? c->tweens : nullptr;
}
}  // namespace

TweenSystem* TweenSystem::Current() { return CurrentTweens(); }

TweenSystem::TweenSystem() : _impl(std::make_unique<Impl>()) {}
TweenSystem::~TweenSystem() = default;

void TweenSystem::Update(float scaledDelta, float unscaledDelta) { _impl->Update(scaledDelta, unscaledDelta); }

long long TweenSystem::MadeCount() const { return _impl->made; }

int TweenSystem::ActiveCount() const {
  int n = 0;
  for (std::size_t i = 0; i < _impl->slots.size(); ++i) n += _impl->slots[i].state == State::Running;
  return n;
}

// [SECTION] Handles ---------------------------------------------------------------------------

namespace {
TweenSystem::Impl* System() {
  TweenSystem* tweens = CurrentTweens();
  return tweens ? &tweens->Internal() : nullptr;
}
}  // namespace

bool Tween::IsActive() const {
  auto* sys = System();
  return sys && sys->Find(_id, _generation);
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
  if (auto* sys = System())
    if (Slot* s = sys->Find(_id, _generation)) {
      s->hasOnUpdate = static_cast<bool>(callback);
      s->cold->onUpdate = std::move(callback);
    }
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  if (auto* sys = System())
    if (Slot* s = sys->Find(_id, _generation)) s->cold->onComplete = std::move(callback);
  return *this;
}

Tween& Tween::SetLoops(int loops) {
  if (auto* sys = System())
    if (Slot* s = sys->Find(_id, _generation)) s->loops = loops < 0 ? -1 : std::max(1, loops);
  return *this;
}

Tween& Tween::SetUpdate(bool unscaledTime) {
  if (auto* sys = System())
    if (Slot* s = sys->Find(_id, _generation)) s->unscaled = unscaledTime;
  return *this;
}

Tween& Tween::SetTarget(const Object& target) {
  if (auto* sys = System())
    if (Slot* s = sys->Find(_id, _generation)) {
      s->cold->targetLife = target.LifeRecord();
      s->life = s->cold->targetLife.get();
    }
  return *this;
}

void Tween::Kill(bool complete) {
  if (auto* sys = System())
    if (sys->Find(_id, _generation)) sys->Kill(_id - 1, complete);
}

Tween& Tween::Append(Tween tween) {
  auto* sys = System();
  if (!sys) return *this;
  Slot* seq = sys->Find(_id, _generation);
  Slot* child = sys->Find(tween._id, tween._generation);
  if (!seq || !child || seq == child) return *this;
  if (seq->kind != Kind::Sequence) throw std::logic_error("Tween::Append: only a sequence (Tweens::Sequence()) takes tweens");
  if (child->kind == Kind::Sequence) throw std::logic_error("Tween::Append: a sequence cannot be appended to another");
  if (child->inSequence) throw std::logic_error("Tween::Append: the tween already belongs to a sequence");
  // The sequence drives it from now on, from its own start.
  child->inSequence = true;
  child->elapsed = 0;
  child->started = false;
  child->doneInLoop = false;
  child->cold->startInSequence = seq->duration;
  seq->duration += child->duration;
  seq->cold->children.push_back({tween._id - 1, tween._generation});
  return *this;
}

float Tween::Duration() const {
  auto* sys = System();
  const Slot* s = sys ? sys->Find(_id, _generation) : nullptr;
  return s ? s->duration : 0;
}

float Tween::Elapsed() const {
  auto* sys = System();
  const Slot* s = sys ? sys->Find(_id, _generation) : nullptr;
  return s ? s->elapsed : 0;
}

// [SECTION] Shortcuts -------------------------------------------------------------------------

namespace {

TweenSystem::Impl& RequireSystem() {
  TweenSystem* tweens = CurrentTweens();
  if (!tweens) throw std::logic_error("Tweens need a running Engine");
  return tweens->Internal();
}

}  // namespace

class TweenFactory {
 public:
  static Tween Handle(TweenSystem::Impl& sys, std::uint32_t index) { return Tween(index + 1, sys.slots[index].generation); }
};

namespace {

template <class Fill> Tween Start(Kind kind, Object* target, float duration, Fill&& fill) {
  TweenSystem::Impl& sys = RequireSystem();
  const std::uint32_t index = sys.Create(kind, duration);
  Slot& s = sys.slots[index];
  s.target = target;
  if (target) {
    s.cold->targetLife = target->LifeRecord();
    s.life = s.cold->targetLife.get();
  }
  fill(s);
  return TweenFactory::Handle(sys, index);
}

}  // namespace

namespace Tweens {

Tween Move(Transform& target, Vector3 endWorldPosition, float duration) {
  return Start(Kind::Move, &target, duration, [&](Slot& s) { s.to = endWorldPosition; });
}

Tween LocalMove(Transform& target, Vector3 endLocalPosition, float duration) {
  return Start(Kind::LocalMove, &target, duration, [&](Slot& s) { s.to = endLocalPosition; });
}

Tween Rotate(Transform& target, Quaternion endWorldRotation, float duration) {
  return Start(Kind::Rotate, &target, duration, [&](Slot& s) { s.cold->qto = glm::normalize(endWorldRotation); });
}

Tween Rotate(Transform& target, Vector3 endWorldEulerDegrees, float duration) {
  return Rotate(target, Math::Euler(endWorldEulerDegrees), duration);
}

Tween LocalRotate(Transform& target, Quaternion endLocalRotation, float duration) {
  return Start(Kind::LocalRotate, &target, duration, [&](Slot& s) { s.cold->qto = glm::normalize(endLocalRotation); });
}

Tween LocalRotate(Transform& target, Vector3 endLocalEulerDegrees, float duration) {
  return LocalRotate(target, Math::Euler(endLocalEulerDegrees), duration);
}

Tween Scale(Transform& target, Vector3 endLocalScale, float duration) {
  return Start(Kind::Scale, &target, duration, [&](Slot& s) { s.to = endLocalScale; });
}

Tween PunchScale(Transform& target, Vector3 punch, float duration, int vibrato, float elasticity) {
  return Start(Kind::PunchScale, &target, duration, [&](Slot& s) {
    s.to = punch;
    s.cold->vibrato = std::max(0, vibrato);
    s.cold->elasticity = std::clamp(elasticity, 0.0f, 1.0f);
  });
}

Tween PunchPosition(Transform& target, Vector3 punch, float duration, int vibrato, float elasticity) {
  return Start(Kind::PunchPosition, &target, duration, [&](Slot& s) {
    s.to = punch;
    s.cold->vibrato = std::max(0, vibrato);
    s.cold->elasticity = std::clamp(elasticity, 0.0f, 1.0f);
  });
}

namespace {
void FillShake(Slot& s, float strength, int vibrato, float randomness, bool snapping, bool fadeOut) {
  s.cold->strength = strength;
  s.cold->vibrato = std::max(0, vibrato);
  s.cold->randomness = randomness;
  s.cold->snapping = snapping;
  s.cold->fadeOut = fadeOut;
  s.cold->seed = static_cast<std::uint64_t>(static_cast<std::uint32_t>(Random::Range(0, 0x7FFFFFFF))) * 2654435761ull + 1;
}
}  // namespace

Tween ShakePosition(Transform& target, float duration, float strength, int vibrato, float randomness, bool snapping,
                    bool fadeOut) {
  return Start(Kind::ShakePosition, &target, duration,
               [&](Slot& s) { FillShake(s, strength, vibrato, randomness, snapping, fadeOut); });
}

namespace tween_detail {


Tween AnchorTween(Object& target, Vector2 endAnchoredPosition, float duration, bool snapping) {
  return Start(Kind::Anchor, &target, duration, [&](Slot& s) {
    s.to = Vector3(endAnchoredPosition, 0);
    s.cold->snapping = snapping;
  });
}

Tween ShakeAnchorTween(Object& target, float duration, float strength, int vibrato, float randomness, bool snapping,
                       bool fadeOut) {
  return Start(Kind::ShakeAnchor, &target, duration,
               [&](Slot& s) { FillShake(s, strength, vibrato, randomness, snapping, fadeOut); });
}

}  // namespace tween_detail

Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration) {
  if (!getter || !setter) throw std::invalid_argument("Tweens::To needs a getter and a setter");
  return Start(Kind::Float, nullptr, duration, [&](Slot& s) {
    s.cold->getFloat = std::move(getter);
    s.cold->setFloat = std::move(setter);
    // Cold records never move (see SlotStore), so the slot may keep a pointer to it.
    s.floatSetter = tween_detail::FloatSetter::Inline([fn = &s.cold->setFloat](float v) { (*fn)(v); });
    s.to.x = end;
  });
}

namespace tween_detail {
Tween FloatTo(std::function<float()> getter, FloatSetter setter, float end, float duration) {
  if (!getter || !setter.call) throw std::invalid_argument("Tweens::To needs a getter and a setter");
  return Start(Kind::Float, nullptr, duration, [&](Slot& s) {
    s.cold->getFloat = std::move(getter);
    s.floatSetter = setter;
    s.to.x = end;
  });
}
}  // namespace tween_detail

Tween To(std::function<std::int64_t()> getter, std::function<void(std::int64_t)> setter, std::int64_t end,
         float duration) {
  if (!getter || !setter) throw std::invalid_argument("Tweens::To needs a getter and a setter");
  return Start(Kind::Int64, nullptr, duration, [&](Slot& s) {
    s.cold->getInt = std::move(getter);
    s.cold->setInt = std::move(setter);
    s.cold->ito = end;
  });
}

Tween MoveOnto(Transform& target, Transform& destination, float duration) {
  return Start(Kind::MoveOnto, &target, duration, [&](Slot& s) {
    s.from = target.Position();
    s.started = true;
    s.cold->destination = &destination;
    s.cold->destinationLife = destination.LifeRecord();
  });
}

Tween Sequence() {
  return Start(Kind::Sequence, nullptr, 0, [](Slot&) {});
}

int Kill(const Object& target, bool complete) {
  TweenSystem* tweens = CurrentTweens();
  if (!tweens) return 0;
  TweenSystem::Impl& sys = tweens->Internal();
  const Object::Life* life = target.LifeRecord().get();
  // Naming an object also reaches the tweens of its transform and other components,
  // which is what the shortcuts take as their target.
  const auto* object = dynamic_cast<const GameObject*>(&target);
  auto targets = [&](const Slot& s) {
    if (s.life == life) return true;
    if (!object || !s.life || !s.life->target) return false;
    const auto* component = dynamic_cast<const Component*>(s.life->target);
    return component && &component->gameObject == object;
  };
  int killed = 0;
  for (std::size_t i = 0; i < sys.slots.size(); ++i) {
    const Slot& s = sys.slots[i];
    if (s.state != State::Running || !targets(s)) continue;
    sys.Kill(static_cast<std::uint32_t>(i), complete);
    ++killed;
  }
  return killed;
}

float Ease(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * (2 - t);
}

}  // namespace Tweens
