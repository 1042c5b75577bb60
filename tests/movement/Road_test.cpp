// The road: the entry switch (only the snake's root rides), steering on the road (offset and
// yaw easing), the random bend of points 3 to 5, and a chain still merging at the entry.
#include "movement/OnRoadMovement.h"
#include "movement/RoadEneter.h"
#include "movement/SplineRoadRandomizer.h"
#include "platform/motion/Spline.h"
#include "snake/SnakeTestBed.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using testbed::Bed;

/// The bed's snake with a parked follower, and a straight road along +Z from z = 2 with its
/// entry trigger across the start.
struct RoadBed {
  Bed bed;
  SplineComputer* road = nullptr;
  RoadEneter* entry = nullptr;
  SplineFollower* follower = nullptr;

  explicit RoadBed(Bed::Options o = {}) : bed(o) {
    follower = &bed.root->AddComponent<SplineFollower>();
    follower->follow = false;
    follower->followSpeed = 5;
    GameObject& spline = GameObject::Create("RoadSpline");
    road = &spline.AddComponent<SplineComputer>();
    road->points = {{0, 0, 2}, {0, 0, 20}, {0, 0, 40}, {0, 0, 60}, {0, 0, 80}, {0, 0, 100}};
    GameObject& gate = GameObject::Create("RoadEntry");
    gate.transform.SetPosition({0, 0.5f, 2});
    auto& box = gate.AddComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = {16, 2, 2};
    entry = &gate.AddComponent<RoadEneter>();
    testbed::SetRef(*entry, "_spline", *road);
  }

  /// The snake's root steps into the entry trigger.
  void Enter(float x = 0) {
    bed.root->transform.SetPosition({x, 0, 2});
    bed.Step();
  }
  OnRoadMovement* RoadMovement() const { return bed.root->GetComponent<OnRoadMovement>(); }
  HeadSnakeMovement* Steering() const { return bed.root->GetComponent<HeadSnakeMovement>(); }
  /// Every wallet that can be seen, food or chain.
  int ShownWallets() const { return static_cast<int>(FindObjectsOfType<SnakePartEntity>().size()); }
  float HeadYaw() {
    float yaw = bed.Head().transform.LocalEulerAngles().y;
    return yaw > 180 ? yaw - 360 : yaw;
  }
};

Bed::Options Carrying(int digit) {
  Bed::Options o;
  o.carriedDigit = digit;
  return o;
}

TEST(Road, TheSnakesRootSwitchesToTheRoadWhateverItsHead) {
  for (int carried : {2, 64}) {
    SCOPED_TRACE(carried);
    RoadBed r(Carrying(carried));
    if (carried > 2) r.bed.FeedHead(2);  // a tail behind the bigger head
    r.bed.Seconds(0.5f);
    const std::size_t parts = r.bed.snake->SnakeParts().size();
    ASSERT_EQ(parts, carried == 2 ? 1u : 2u);
    r.Enter(3);

    EXPECT_EQ(r.follower->spline.Get(), r.road);
    EXPECT_TRUE(r.follower->follow);
    EXPECT_FALSE(r.Steering()->Enabled());
    ASSERT_NE(r.RoadMovement(), nullptr);
    EXPECT_EQ(r.bed.rig->transform.Parent(), &r.bed.root->transform) << "the camera rides with the snake";
    EXPECT_FALSE(r.bed.rig->NeedToFallowPlayer());
    EXPECT_TRUE(r.bed.Logged(std::to_string(parts) + " after road enter"));
    for (const Ref<SnakePartEntity>& part : r.bed.snake->SnakeParts())
      EXPECT_EQ(part->gameObject.ActiveSelf(), part->IsHeadPart()) << part->gameObject.name;
    EXPECT_EQ(r.bed.snake->SnakeParts().size(), parts) << "hidden parts stay in the chain";

    const float z = r.bed.root->transform.Position().z;
    r.bed.Seconds(1.0f);
    EXPECT_NEAR(r.bed.root->transform.Position().z - z, 5.0f, 0.11f) << "the follower carries it at its speed";
    EXPECT_NEAR(r.bed.root->transform.Position().x, 0.0f, 1e-3f) << "on the centre line with the stick released";
    EXPECT_EQ(r.bed.Head().PartDigit(), carried);
  }
}

TEST(Road, OnlyTheRootTriggersTheSwitch) {
  RoadBed r(Carrying(8));
  r.bed.FeedHead(2);
  r.bed.Seconds(0.5f);
  ASSERT_EQ(r.bed.Digits(), (std::vector<int>{2, 8}));
  SnakePartEntity& tail = *r.bed.snake->SnakeParts().front();
  SnakePartEntity& food = r.bed.Food(2, {5, 0, 10});
  SnakePartEntity& head = r.bed.Head();

  // A tail part and a food wallet with bodies of their own go through the trigger; the head
  // (on the "Snake" layer, but without the Snake) is handed over directly.
  for (SnakePartEntity* wallet : {&tail, &food}) {
    auto& body = wallet->gameObject.AddComponent<Rigidbody>();
    body.isKinematic = true;
    wallet->transform.SetPosition({1, 0, 2});
  }
  r.bed.Step(2);
  r.entry->OnTriggerEnter(*head.GetComponent<BoxCollider>());
  r.entry->OnTriggerEnter(*food.GetComponent<BoxCollider>());
  r.bed.root->SetLayer("Default");  // the root itself, but off the snake's layer
  r.entry->OnTriggerEnter(*r.bed.root->GetComponent<BoxCollider>());
  r.bed.root->SetLayer("Snake");
  EXPECT_EQ(r.RoadMovement(), nullptr);
  EXPECT_TRUE(r.Steering()->Enabled());
  EXPECT_FALSE(r.follower->follow);
  EXPECT_TRUE(tail.gameObject.ActiveSelf());
  EXPECT_EQ(r.bed.rig->transform.Parent(), nullptr);

  r.Enter();
  EXPECT_NE(r.RoadMovement(), nullptr) << "the root itself still switches";
}

TEST(Road, TheStickShiftsAndTurnsTheHeadTowardItsLimitsAndBack) {
  struct Case {
    float stick;
    float offset;  // world units, the limit at that stick
    float yaw;     // degrees
  };
  const Case cases[] = {{1, 1.7f, 26}, {-1, -1.7f, -26}, {0.5f, 0.85f, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stick);
    RoadBed r;
    r.follower->motionOffset.y = 0.25f;  // the up offset at the entry is kept throughout
    r.Enter();
    r.bed.Stick({c.stick > 0 ? 1.0f : -1.0f, 0}, std::abs(c.stick));
    r.bed.Step();  // road movement starts, then eases a first frame of 0.02 s
    EXPECT_NEAR(r.follower->motionOffset.x, c.offset * 0.06f, 1e-4f) << "3 per second";
    EXPECT_NEAR(r.HeadYaw(), c.yaw * 0.1f, 0.01f) << "5 per second";
    r.bed.Seconds(6);
    EXPECT_NEAR(r.follower->motionOffset.x, c.offset, 1e-3f);
    EXPECT_NEAR(r.bed.root->transform.Position().x, c.offset, 1e-3f) << "the snake itself is off the centre line";
    EXPECT_NEAR(r.HeadYaw(), c.yaw, 0.01f);
    EXPECT_NEAR(r.follower->motionOffset.y, 0.25f, 1e-6f);
    EXPECT_NEAR(r.bed.root->transform.Position().y, 0.25f, 1e-4f);

    r.bed.joystick->EndDrag();
    r.bed.Step();
    EXPECT_NEAR(r.follower->motionOffset.x, c.offset * 0.94f, 1e-3f);
    r.bed.Seconds(6);
    EXPECT_NEAR(r.follower->motionOffset.x, 0.0f, 1e-3f);
    EXPECT_NEAR(r.HeadYaw(), 0.0f, 0.01f);
  }
}

TEST(Road, RandomBendMovesPointsThreeToFiveTogether) {
  // A seed whose first draw bends the road, and one whose first draw is 0.
  auto seedDrawing = [](auto wanted) {
    Engine probe(StrictEngineConfig());  // the generator is an engine's
    for (std::uint64_t seed = 1;; ++seed) {
      Random::InitState(seed);
      const int d = Random::Range(-15, 15);
      if (wanted(d)) return std::pair{seed, d};
    }
  };
  const auto [bendSeed, bend] = seedDrawing([](int d) { return std::abs(d) >= 5; });
  const auto [flatSeed, flat] = seedDrawing([](int d) { return d == 0; });
  ASSERT_EQ(flat, 0);

  struct Case {
    int points;
    std::uint64_t seed;
    int shift;
    std::vector<int> moved;
  };
  const Case cases[] = {
      {3, bendSeed, bend, {}},     {4, bendSeed, bend, {3}},          {5, bendSeed, bend, {3, 4}},
      {6, bendSeed, bend, {3, 4, 5}}, {9, bendSeed, bend, {3, 4, 5}}, {9, flatSeed, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << " points, seed " << c.seed);
    Bed bed;
    GameObject& object = GameObject::Create("Road");
    object.transform.SetPosition({2, 0, 30});
    object.transform.SetEulerAngles({0, 90, 0});  // local X is world -Z: the shift is along world X
    auto& spline = object.AddComponent<SplineComputer>();
    for (int i = 0; i < c.points; ++i) spline.points.push_back({0, 0, 10.0f * static_cast<float>(i)});
    std::vector<Vector3> before;
    for (int i = 0; i < c.points; ++i) before.push_back(spline.GetPointPosition(i));
    object.AddComponent<SplineRoadRandomizer>();
    Random::InitState(c.seed);

    bed.Step();  // Start: the routine waits a frame
    for (int i = 0; i < c.points; ++i) EXPECT_EQ(spline.GetPointPosition(i), before[static_cast<std::size_t>(i)]);
    bed.Step(2);
    for (int i = 0; i < c.points; ++i) {
      const bool moves = std::find(c.moved.begin(), c.moved.end(), i) != c.moved.end();
      const Vector3 expected = before[static_cast<std::size_t>(i)] + Vector3{moves ? static_cast<float>(c.shift) : 0, 0, 0};
      EXPECT_LT(glm::length(spline.GetPointPosition(i) - expected), 1e-4f)
          << "point " << i << " at " << Math::ToString(spline.GetPointPosition(i));
    }
    bed.Step(5);
    if (c.points > 3) {
      EXPECT_NEAR(spline.GetPointPosition(3).x, before[3].x + static_cast<float>(c.shift), 1e-4f) << "only once";
    }
  }
}

TEST(Road, AMergeOrEatUnderWayAtTheEntryStillGrowsTheHead) {
  // [4, 8] eats a 4: a 0.2 s wave, the 4 becomes an 8, 0.1 s later it slides onto the head
  // for 0.2 s and the head becomes 16. The road hides the tail at each of these moments.
  for (float enterAfter : {0.06f, 0.24f, 0.4f}) {
    SCOPED_TRACE(enterAfter);
    RoadBed r(Carrying(8));
    r.bed.FeedHead(4);
    r.bed.Seconds(0.5f);
    ASSERT_EQ(r.bed.Digits(), (std::vector<int>{4, 8}));
    r.bed.FeedHead(4);
    r.bed.Seconds(enterAfter);
    r.Enter();
    r.bed.Seconds(1.0f);
    EXPECT_EQ(r.bed.Digits(), (std::vector<int>{16}));
    EXPECT_EQ(r.ShownWallets(), 1) << "only the head shows on the road";
    EXPECT_TRUE(r.bed.Head().gameObject.ActiveInHierarchy());

    // The grown head is a new object; the stick still steers it.
    r.bed.Stick({1, 0});
    r.bed.Seconds(4);
    EXPECT_NEAR(r.bed.root->transform.Position().x, 1.7f, 1e-2f);
    EXPECT_NEAR(r.HeadYaw(), 26.0f, 0.1f);
  }
}

TEST(Road, ACascadeThroughTheHiddenTailReachesTheHead) {
  RoadBed r(Carrying(16));
  for (int digit : {2, 4, 8}) {
    r.bed.FeedHead(digit);
    r.bed.Seconds(0.6f);
  }
  ASSERT_EQ(r.bed.Digits(), (std::vector<int>{2, 4, 8, 16}));
  r.bed.FeedHead(2);  // 2+2, then 4+4, 8+8 inside the hidden tail, then 16+16 into the head
  r.bed.Step(2);
  r.Enter();
  int mostShown = 0;
  for (int frame = 0; frame < 150; ++frame) {
    r.bed.Step();
    mostShown = std::max(mostShown, r.ShownWallets());
  }
  EXPECT_EQ(r.bed.Digits(), (std::vector<int>{32}));
  EXPECT_EQ(mostShown, 1) << "the tail's merges stay hidden";
  EXPECT_FALSE(r.bed.snake->IsCombining());
}

TEST(Road, AWalletTakenOnTheRoadJoinsTheHiddenTail) {
  RoadBed r(Carrying(8));
  r.Enter();
  r.bed.FeedHead(2);
  r.bed.Seconds(0.5f);
  EXPECT_EQ(r.bed.Digits(), (std::vector<int>{2, 8}));
  EXPECT_EQ(r.ShownWallets(), 1);
}

TEST(Road, ADeathOnTheRoadStillStopsTheChain) {
  RoadBed r(Carrying(8));
  r.bed.FeedHead(4);
  r.bed.Seconds(0.5f);
  r.bed.FeedHead(4);
  r.bed.Step(2);
  r.Enter();
  r.bed.root->GetComponent<Death>()->DeathFail(1.0f);
  r.bed.Seconds(1.0f);
  EXPECT_EQ(r.bed.Digits(), (std::vector<int>{4, 8})) << "nothing grows behind the death effect";
  EXPECT_EQ(r.ShownWallets(), 0);
}

}  // namespace
