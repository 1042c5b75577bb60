// Object pools: components of one type made one after another lie side by side even when
// other objects are made between them; a freed slot is used again, and a handle to what
// was there reads as null rather than as the newcomer.
#include "CoreFixture.h"

#include "platform/core/ObjectPool.h"

#include <cstdint>
#include <optional>

namespace {
class PooledTick : public Component {
 public:
  long long ticks = 0;
  void Update() override { ++ticks; }
};
/// Another size, so that it lands in another pool.
class PooledWide : public Component {
 public:
  char payload[200] = {};
};

// Addresses are compared as integers because subtracting pointers to separate objects is undefined
// in C++.
std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
}  // namespace

TEST_F(CoreTest, ComponentsOfATypeLieSideBySideWhateverIsMadeBetweenThem) {
  if (!engine_detail::ObjectPoolsInUse()) GTEST_SKIP() << "objects come from the heap in sanitizer builds";
  std::vector<PooledTick*> ticks;
  for (int i = 0; i < 40; ++i) {
    GameObject& o = GameObject::Create("Mover");
    ticks.push_back(&o.AddComponent<PooledTick>());
    o.AddComponent<PooledWide>();
    GameObject::Create("Spacer");
  }
  // A slab may end between two of them; all the others are one slot apart.
  const std::uintptr_t slot = (sizeof(PooledTick) + 15) / 16 * 16;
  int adjacent = 0;
  // The slot is the size rounded up to a multiple of 16, so 72 bytes would take 80. The
  // subtraction is unsigned: a neighbour at a lower address wraps to a huge value and is not
  // counted.
  for (std::size_t i = 1; i < ticks.size(); ++i) adjacent += Address(ticks[i]) - Address(ticks[i - 1]) == slot;
  // Forty components make 39 neighbouring pairs, and one pair may straddle two slabs.
  EXPECT_GE(adjacent, 38) << "of 39 neighbours";
  for (PooledTick* t : ticks) EXPECT_EQ(Address(t) % 16, 0u);
}

TEST_F(CoreTest, AFreedSlotIsUsedAgainAndOldHandlesToItReadAsNull) {
  if (!engine_detail::ObjectPoolsInUse()) GTEST_SKIP() << "objects come from the heap in sanitizer builds";
  GameObject& o = GameObject::Create("Host");
  PooledTick& first = o.AddComponent<PooledTick>();
  Ref<PooledTick> old(first);
  // Kept as a bare address for comparison only, since the reference is not to be used once the
  // component is destroyed.
  const void* slot = &first;
  const std::size_t inUse = engine_detail::ObjectPools().slotsInUse;
  Destroy(first);
  // Destroy only marks the component; its slot is given back during the frame. The host object
  // stays, so the count falls by exactly one.
  engine.Frame(kStep);
  EXPECT_EQ(engine_detail::ObjectPools().slotsInUse, inUse - 1);

  PooledTick& next = o.AddComponent<PooledTick>();
  EXPECT_EQ(static_cast<const void*>(&next), slot) << "the last slot freed is the first used again";
  // The old handle's address now holds a live component of the same type, so comparing addresses
  // alone would wrongly revive it. Get returns null, while access through the arrow throws.
  EXPECT_FALSE(old);
  EXPECT_EQ(old.Get(), nullptr);
  EXPECT_THROW(old->ticks, MissingReferenceError);
  Ref<PooledTick> fresh(next);
  // No frame runs between this write and the read below, so Update cannot change the value.
  next.ticks = 5;
  EXPECT_EQ(fresh->ticks, 5);
  EXPECT_EQ(o.GetComponent<PooledTick>(), &next);
}

TEST(ObjectPools, ObjectsAndComponentsGoBackToThePoolsWhenAnEngineEnds) {
  if (!engine_detail::ObjectPoolsInUse()) GTEST_SKIP() << "objects come from the heap in sanitizer builds";
  const std::size_t before = engine_detail::ObjectPools().slotsInUse;
  {
    Engine engine(StrictEngineConfig());
    for (int i = 0; i < 50; ++i) GameObject::Create("Temp").AddComponent<PooledTick>();
    // Fifty objects at three slots apiece make 150. The bound is a minimum, which leaves room for
    // slots the engine takes for itself.
    EXPECT_GE(engine_detail::ObjectPools().slotsInUse, before + 150);  // object, transform, component
  }
  EXPECT_EQ(engine_detail::ObjectPools().slotsInUse, before);
}

namespace {
Routine LiveFrames(int frames, int* resumes) {
  for (int i = 0; i < frames; ++i) {
    co_await NextFrame{};
    ++*resumes;
  }
}
}  // namespace

TEST_F(CoreTest, ARoutineStartedInASteadyFrameTakesItsFrameFromThePools) {
  if (!engine_detail::ObjectPoolsInUse()) GTEST_SKIP() << "objects come from the heap in sanitizer builds";
  GameObject& o = GameObject::Create("Host");
  PooledTick& host = o.AddComponent<PooledTick>();
  int resumes = 0;
  host.StartRoutine(LiveFrames(1, &resumes));  // the frame's size class gets its slab
  engine.Frame(kStep);
  engine.Frame(kStep);
  // A copy taken after the warm-up routine has ended, so it stays a fixed baseline for the rounds.
  const engine_detail::ObjectPoolCensus steady = engine_detail::ObjectPools();
  for (int round = 0; round < 3; ++round) {
    host.StartRoutine(LiveFrames(1, &resumes));
    // The extra slot is the routine's coroutine frame, held while it waits.
    EXPECT_EQ(engine_detail::ObjectPools().slotsInUse, steady.slotsInUse + 1) << "round " << round;
    engine.Frame(kStep);
    engine.Frame(kStep);
    EXPECT_EQ(engine_detail::ObjectPools().slotsInUse, steady.slotsInUse) << "round " << round;
  }
  // One resume from the warm-up and one from each of the three rounds.
  EXPECT_EQ(resumes, 4);
  // Unchanged reserved memory shows that the rounds reused the slab instead of adding another.
  EXPECT_EQ(engine_detail::ObjectPools().bytesReserved, steady.bytesReserved);
}

TEST(ObjectPools, ARoutineGoesBackToThePoolsItCameFromWhicheverEngineFreesIt) {
  if (!engine_detail::ObjectPoolsInUse()) GTEST_SKIP() << "objects come from the heap in sanitizer builds";
  int resumes = 0;
  // Optionals let the test choose the moment, and so the current engine, at which each frame is
  // freed.
  std::optional<Routine> fromA, fromNone;
  // With an engine current, the next frame would come from its pools and the heap case would go
  // untested.
  ASSERT_FALSE(Engine::HasCurrent());
  fromNone.emplace(LiveFrames(1, &resumes));  // no engine current: the heap's
  Engine a(StrictEngineConfig());
  Engine b(StrictEngineConfig());
  std::size_t inUseA = 0, inUseB = 0;
  {
    Engine::Scope in(a);
    inUseA = engine_detail::ObjectPools().slotsInUse;
    fromA.emplace(LiveFrames(1, &resumes));
    EXPECT_EQ(engine_detail::ObjectPools().slotsInUse, inUseA + 1);
  }
  {
    Engine::Scope in(b);
    inUseB = engine_detail::ObjectPools().slotsInUse;
    // Freed while b is current: the frame must find its way back to a by its origin, not by the
    // current engine.
    fromA.reset();
    fromNone.reset();
    EXPECT_EQ(engine_detail::ObjectPools().slotsInUse, inUseB) << "b lends and takes nothing";
  }
  // The census is that of the current engine, so a has to be made current again before its count
  // can be compared.
  Engine::Scope in(a);
  EXPECT_EQ(engine_detail::ObjectPools().slotsInUse, inUseA) << "a's frame came home";
  // Neither routine was handed to StartRoutine, so creating and freeing them must not run the body
  // past its wait.
  EXPECT_EQ(resumes, 0);
}
