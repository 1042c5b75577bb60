// The key shows after the level timer (8 s on level 1, 1 s in debug, the configured time
// elsewhere), once; any part of the snake that touches it swings the doors open.
#include "snake/SnakeTestBed.h"

#include <gtest/gtest.h>

namespace {

using testbed::Bed;

TEST(LevelLoop, TheKeyShowsWhenTheTimerIsDue) {
  struct Case {
    int level;
    bool debug;
    float threshold;
  };
  const Case cases[] = {{1, false, 8}, {1, true, 1}, {4, false, 20}, {4, true, 1}};
  for (const Case& c : cases) {
    Bed::Options o;
    o.level = c.level;
    o.levelLoopDebug = c.debug;
    o.withSteering = false;
    Bed bed(o);
    EXPECT_FLOAT_EQ(bed.loop->TimerThreshhold(), c.threshold);
    EXPECT_FALSE(bed.key->ActiveSelf());
    bed.Seconds(c.threshold - 0.1f);
    EXPECT_FALSE(bed.key->ActiveSelf()) << "level " << c.level << " debug " << c.debug;
    bed.Seconds(0.2f);
    EXPECT_TRUE(bed.key->ActiveSelf()) << "level " << c.level << " debug " << c.debug;
  }
}

TEST(LevelLoop, TheKeyShowsInTheFrameAfterTheTimeReachedTheThreshold) {
  // Frames of 0.25 s (exact in binary) and a 1 s threshold: the time of the first four
  // frames reaches it, so the key shows in the fifth, not while the fourth is counted.
  Engine engine{StrictEngineConfig()};
  Prefs::SetInt("Level", 4);
  Scene& scene = SceneManager::GetActiveScene();
  std::vector<GameObject*> made;
  auto object = [&](const char* name) -> GameObject& {
    made.push_back(&engine_detail::CreateDormantObject(name, scene));
    return *made.back();
  };
  Gate& gate = object("Gate").AddComponentDormant<Gate>();
  GameObject& key = object("Key");
  testbed::SetRef(gate, "_leftDoor", object("LeftDoor"));
  testbed::SetRef(gate, "_rightDoor", object("RightDoor"));
  testbed::SetRef(gate, "_key", key);
  LevelLoop& loop = object("LevelLoop").AddComponentDormant<LevelLoop>();
  testbed::SetRef(loop, "_gate", gate);
  testbed::Set(loop, "_timerThreshhold", 1.0f);
  engine_detail::WakeObjects(made);
  std::vector<bool> shown;
  for (int frame = 1; frame <= 6; ++frame) {
    engine.Frame(0.25f);
    shown.push_back(key.ActiveSelf());
  }
  EXPECT_EQ(shown, (std::vector<bool>{false, false, false, false, true, true}));
  EXPECT_FLOAT_EQ(loop.Timer(), 1.5f);
}

TEST(LevelLoop, TheTimerStandsStillWhilePaused) {
  Bed bed(Bed::Options{.withSteering = false});
  bed.Seconds(4.0f);
  Time::SetTimeScale(0);
  bed.Seconds(10.0f);
  EXPECT_FALSE(bed.key->ActiveSelf());
  Time::SetTimeScale(1);
  bed.Seconds(4.1f);
  EXPECT_TRUE(bed.key->ActiveSelf());
}

TEST(LevelLoop, TheKeyIsShownOnlyOnce) {
  Bed bed(Bed::Options{.withSteering = false});
  bed.Seconds(8.1f);
  ASSERT_TRUE(bed.key->ActiveSelf());
  bed.gate->SetKeyActive(false);  // as if hidden again
  bed.Seconds(60.0f);
  EXPECT_FALSE(bed.key->ActiveSelf());
  EXPECT_TRUE(bed.loop->ConditionReached());
}

TEST(GateKey, OnlyTheSnakesLayerTakesTheKey) {
  Bed bed(Bed::Options{.withSteering = false});
  bed.loop->SpawnKey();
  Ref<GameObject> key(*bed.key);
  GameObject* leftDoor = &bed.gate->transform.GetChild(0).gameObject;
  // Food (a wallet on the food layer) touching the key does nothing.
  bed.Food(2, bed.key->transform.Position());
  bed.Step(3);
  EXPECT_TRUE(key);
  // A tail wallet on the snake's layer takes it, whatever its digit.
  GameObject& tail = Instantiate(Prefab::FromTemplate("Wallet2"), bed.key->transform.Position(), Quaternion{1, 0, 0, 0});
  ASSERT_EQ(tail.LayerName(), "Snake");
  bed.Step(2);
  EXPECT_FALSE(key);
  bed.Seconds(1.1f);
  EXPECT_NEAR(std::abs(glm::dot(leftDoor->transform.Rotation(), Math::Euler({0, -180, 0}))), 1.0f, 1e-4f);
  GameObject* rightDoor = &bed.gate->transform.GetChild(1).gameObject;
  EXPECT_NEAR(std::abs(glm::dot(rightDoor->transform.Rotation(), Quaternion{1, 0, 0, 0})), 1.0f, 1e-4f);
}

TEST(GateKey, SpinsAboutItsOwnZAxis) {
  Bed bed(Bed::Options{.withSteering = false});
  bed.loop->SpawnKey();
  bed.Step();
  const Quaternion before = bed.key->transform.LocalRotation();
  bed.Step(25);  // 0.5 s at 90 degrees per second
  const Quaternion turn = glm::inverse(before) * bed.key->transform.LocalRotation();
  EXPECT_NEAR(glm::degrees(glm::angle(turn)), 45.0f, 0.5f);
  EXPECT_NEAR(std::abs(glm::axis(turn).z), 1.0f, 1e-3f);
}

}  // namespace
