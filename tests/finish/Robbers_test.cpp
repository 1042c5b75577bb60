// Robbers: how many come and where, hits and the fall, and the catch.
#include "FinishBed.h"

#include "util/GameEvents.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <set>

namespace {

using namespace finishbed;

/// Seen by the snake's root: every collision it is told about, with the other object.
class ContactLog : public Component {
 public:
  std::vector<std::string> others;
  void OnCollisionEnter(const Collision& c) override { others.push_back(c.gameObject.name); }
};

TEST(RobberSpawner, OneRobberAtLevel1TwoAtLevel2AndTwoToFourLater) {
  struct Case {
    int level;
    std::set<int> allowed;
  };
  const Case cases[] = {{1, {1}}, {2, {2}}, {3, {2, 3, 4}}, {4, {2, 3, 4}}, {9, {2, 3, 4}}, {0, {2, 3, 4}}};
  EngineConfig config = StrictEngineConfig();
  Engine engine(config);
  for (const Case& c : cases) {
    std::set<int> seen;
    for (int draw = 0; draw < 300; ++draw) seen.insert(RobberSpawner::RobberCountForLevel(c.level));
    EXPECT_EQ(seen, c.allowed) << "level " << c.level;
  }
}

// A late level narrows the draw to its own range; levels 1 and 2 keep their one and two, and
// no range lets out more than four or fewer than one.
TEST(RobberSpawner, ALevelsOwnRangeSetsTheCountPastLevelTwo) {
  struct Case {
    int level, fewest, most;
    std::set<int> allowed;
  };
  const Case cases[] = {{12, 4, 4, {4}}, {9, 3, 4, {3, 4}},   {3, 2, 4, {2, 3, 4}}, {1, 4, 4, {1}},
                        {2, 4, 4, {2}},  {15, 3, 9, {3, 4}}, {7, 0, 1, {1}},       {20, 4, 2, {4}}};
  Engine engine(StrictEngineConfig());
  for (const Case& c : cases) {
    std::set<int> seen;
    for (int draw = 0; draw < 300; ++draw) seen.insert(RobberSpawner::RobberCountForLevel(c.level, c.fewest, c.most));
    EXPECT_EQ(seen, c.allowed) << "level " << c.level << ", " << c.fewest << " to " << c.most;
  }
}

// The range is the spawner's data: a finish set to four sends four at a level that would
// otherwise draw from two to four, and each still draws its own run.
TEST(RobberSpawner, AFinishSetToFourSendsFour) {
  FinishBed bed(Level(9, 128));
  Set(*bed.spawner, "fewestRobbers", 4);
  Set(*bed.spawner, "mostRobbers", 4);
  bed.ArriveAndArm();
  const auto robbers = bed.Robbers();
  ASSERT_EQ(robbers.size(), 4u);
  EXPECT_EQ(bed.shooter->Targets().size(), 4u);
  std::set<float> runs;
  for (Robber* robber : robbers) runs.insert(robber->MovementSequence().Duration());
  EXPECT_EQ(runs.size(), 4u);
}

// Robbers get tougher level by level until the late levels' own tougher robbers take over.
TEST(RobberSpawner, ToughnessRisesWithTheLevelUpToTheLastRampLevel) {
  struct Case {
    float templateHp;
    int level;
    float hp;
  };
  Engine engine(StrictEngineConfig());
  RobberSpawner& spawner = GameObject::Create("Spawner").AddComponent<RobberSpawner>();
  spawner.hpPerLevel = 1.5f;
  spawner.lastRampLevel = 7;
  for (const Case& c : {Case{10, 1, 10}, Case{10, 2, 11.5f}, Case{10, 7, 19}, Case{20, 8, 20}, Case{40, 15, 40},
                        Case{10, 0, 10}, Case{10, -3, 10}}) {
    EXPECT_EQ(spawner.HpForLevel(c.templateHp, c.level), c.hp) << "level " << c.level;
  }
}

TEST(RobberSpawner, RobbersStandOneApartAlongXAndRunAtTheParkedSnake) {
  FinishBed bed(Level(2, 8));
  bed.ArriveAndArm();
  const auto robbers = bed.Robbers();
  ASSERT_EQ(robbers.size(), 2u);
  const auto& targets = bed.shooter->Targets();
  ASSERT_EQ(targets.size(), 2u);
  std::vector<float> runs;
  for (int i = 0; i < 2; ++i) {
    Robber& robber = *targets[static_cast<std::size_t>(i)]->GetComponent<Robber>();
    EXPECT_EQ(robber.transform.Parent(), &bed.area->transform) << "the spawner's parent";
    runs.push_back(robber.MovementSequence().Duration());
    EXPECT_GE(runs.back(), 8.0f);
    EXPECT_LE(runs.back(), 15.0f);
    // The template's 10 and the shipped finish's 1.5 for the one level past the first.
    EXPECT_EQ(robber.Hp(), 11.5f);
    EXPECT_EQ(robber.MaxHp(), 11.5f);
  }
  EXPECT_NE(runs[0], runs[1]) << "each robber draws its own time";
  // Spawned at the spawner and 1.0 along world X; after 0.02 s of running they are a hair
  // off, so compare where each started through its run's start: the spawner's row.
  const Vector3 spawnerAt = bed.spawner->transform.Position();
  const Vector3 runTo = bed.area->transform.Find("RobberRunTo")->Position();
  for (int i = 0; i < 2; ++i) {
    const Vector3 p = targets[static_cast<std::size_t>(i)]->transform.Position();
    const Vector3 expected = spawnerAt + Vector3{static_cast<float>(i), 0, 0};
    // Still on the straight line from its spawn point to the run-to point.
    const Vector3 along = glm::normalize(runTo - expected);
    EXPECT_LT(glm::length(glm::cross(p - expected, along)), 1e-3f) << "robber " << i;
    EXPECT_LT(glm::distance(p, expected), 0.2f) << "robber " << i;
    EXPECT_GT(glm::dot(targets[static_cast<std::size_t>(i)]->transform.Forward(), along), 0.999f)
        << "faces where it runs";
  }
  // The spawn effects go 2 s after they came.
  int effects = 0;
  for (ParticleSystem* p : FindObjectsOfType<ParticleSystem>(true))
    if (p->gameObject.name.rfind("RobberSpawnVfx", 0) == 0) ++effects;
  EXPECT_EQ(effects, 2);
  bed.Seconds(2.0f);
  for (ParticleSystem* p : FindObjectsOfType<ParticleSystem>(true))
    EXPECT_NE(p->gameObject.name.rfind("RobberSpawnVfx", 0), 0u);
}

TEST(Robber, HitPointsFallByEachHitAndZeroKills) {
  struct Case {
    float hp, damage;
    int hitsToFall;
  };
  // 10 hp: five coins of 2, one of 99999, four of 2.5 land exactly on 0; a tough one of 20.
  const Case cases[] = {{10, 2, 5}, {10, 99999, 1}, {10, 2.5f, 4}, {20, 2, 10}};
  for (const Case& c : cases) {
    FinishBed bed(Level(1, 64));
    bed.ArriveAndArm();
    Robber& robber = *bed.Robbers().at(0);
    Set(robber, "_hp", c.hp);
    Ref<GameObject> body(robber.gameObject);
    Ref<Robber> alive(&robber);
    for (int hit = 1; hit <= c.hitsToFall; ++hit) {
      ASSERT_TRUE(alive) << "hp " << c.hp << " fell before hit " << hit;
      robber.TakeDamage(c.damage);
      bed.Step();
    }
    EXPECT_FALSE(alive) << "hp " << c.hp << " damage " << c.damage;
    EXPECT_TRUE(body) << "the body stays";
    EXPECT_EQ(body->GetComponent<Animator>(), nullptr);
    EXPECT_TRUE(bed.shooter->Targets().empty());
    // It stops where it stands.
    const Vector3 there = body->transform.Position();
    bed.Seconds(1.0f);
    EXPECT_EQ(body->transform.Position(), there);
  }
}

// The later levels pick tougher robbers by template: each one takes more coins than the last
// and is drawn bigger, so a player sees the step before the first shot.
TEST(Robber, TemplateVariantsRiseInHitPointsAndSize) {
  struct Case {
    const char* name;
    float hp;
  };
  const Case cases[] = {{"Robber", 10}, {"RobberTough", 20}, {"RobberBrute", 30}, {"RobberBoss", 32}};
  Engine engine(StrictEngineConfig());
  float lastScale = 0;
  for (const Case& c : cases) {
    GameObject& robber = Instantiate(Prefab::FromTemplate(c.name), {0, 0, 0}, Quaternion{1, 0, 0, 0});
    ASSERT_NE(robber.GetComponent<Robber>(), nullptr) << c.name;
    EXPECT_EQ(robber.GetComponent<Robber>()->Hp(), c.hp) << c.name;
    EXPECT_GT(robber.transform.LocalScale().x, lastScale) << c.name;
    lastScale = robber.transform.LocalScale().x;
  }
}

TEST(Robber, ACoinPushedIntoItDealsItsDamageAndIsUsedUp) {
  FinishBed bed(Level(1, 64));
  bed.ArriveAndArm();
  Robber& robber = *bed.Robbers().at(0);
  bed.Seconds(0.2f);
  // Shot from the parked snake: the coin flies about 11 units at 20 per second.
  bed.Tap();
  ASSERT_EQ(bed.Coins().size(), 1u);
  Ref<GameObject> coin(bed.Coins()[0]->gameObject);
  EXPECT_NEAR(glm::length(coin->GetComponent<Rigidbody>()->velocity), 20.0f, 1e-3f);
  bed.Seconds(1.0f);
  EXPECT_FALSE(coin);
  EXPECT_FLOAT_EQ(robber.Hp(), 8.0f);
  EXPECT_EQ(bed.Head().PartDigit(), 63);
}

TEST(Robber, ReachingTheSnakeCatchesItOnceAndTheOthersVanish) {
  static std::vector<std::pair<int, int>> killedBy;
  killedBy.clear();
  GameEvent<game_events::KilledBy>::Listen([](const game_events::KilledBy& k) { killedBy.emplace_back(k.wallet, k.head); });
  FinishBed bed(Level(3, 64));
  auto& log = bed.root->AddComponent<ContactLog>();
  Random::InitState(12);  // draws more than two robbers
  bed.ArriveAndArm();
  auto robbers = bed.Robbers();
  ASSERT_GE(robbers.size(), 3u) << "the seed no longer draws three or four robbers";
  // One falls first: its body must stay through the catch.
  Ref<GameObject> fallen(robbers[0]->gameObject);
  robbers[0]->TakeDamage(99999);
  bed.Step();
  Debug::ClearCapture();
  int frame = 0, caughtAt = -1;
  while (frame < 16 * 50 && bed.CountDesignEvents("DeathByThief") == 0) {
    bed.Step();
    ++frame;
  }
  caughtAt = frame;
  ASSERT_EQ(bed.CountDesignEvents("DeathByThief"), 1) << "nobody reached the snake in 16 s";
  const auto& event = *std::find_if(bed.analytics->events.begin(), bed.analytics->events.end(),
                                    [](const auto& e) { return e.name == "DeathByThief"; });
  EXPECT_FLOAT_EQ(event.value, 3.0f);
  // A robber, not a wallet, for the fail panel; the head as it stood when caught.
  ASSERT_EQ(killedBy.size(), 1u);
  EXPECT_EQ(killedBy[0].first, 0);
  EXPECT_EQ(killedBy[0].second, bed.Head().PartDigit());
  killedBy.clear();
  EXPECT_TRUE(bed.Logged("1 onDeathCalled"));
  EXPECT_NE(std::find(log.others.begin(), log.others.end(), "Robber(Clone)"), log.others.end())
      << "the snake's side hears of the robber too";
  bed.Step();
  const auto left = bed.Robbers();
  ASSERT_EQ(left.size(), 1u) << "only the catcher keeps its Robber";
  Robber& catcher = *left[0];
  EXPECT_TRUE(fallen) << "a lifeless body is no robber and stays";
  EXPECT_EQ(catcher.GetComponent<Animator>()->state, "Dance");
  Transform& hips = *catcher.transform.Find("Body")->Find("Hips");
  EXPECT_TRUE(hips.Find("ArmL")->Find("CashL")->gameObject.ActiveSelf());
  EXPECT_TRUE(hips.Find("ArmR")->Find("CashR")->gameObject.ActiveSelf());
  EXPECT_TRUE(catcher.gameObject.transform.Find("CashPile")->gameObject.ActiveSelf());
  EXPECT_TRUE(catcher.MovementSequence().IsActive()) << "its run goes on";
  // The camera turns to the catcher's view point, as its child's sibling.
  Transform* catchView = catcher.transform.Find("CatchView");
  EXPECT_EQ(bed.rig->transform.Parent(), catchView->Parent());
  bed.Seconds(1.02f);
  // It glided to where the view point was at the catch and rides on with the robber.
  EXPECT_LT(glm::distance(bed.rig->transform.Position(), catchView->Position()), 1.0f);
  EXPECT_GT(glm::dot(bed.rig->transform.Forward(), catchView->Forward()), 0.999f);
  const Vector3 riding = bed.rig->transform.LocalPosition();
  bed.Step(20);
  EXPECT_EQ(bed.rig->transform.LocalPosition(), riding);
  // More contacts with the snake send nothing more; the level fails 2.5 s after the catch.
  bed.Step(125 - 52 - 20 - 2);
  EXPECT_EQ(bed.CountDesignEvents("LevelFailed"), 0) << "2.46 s";
  bed.Step(3);
  EXPECT_EQ(bed.CountDesignEvents("LevelFailed"), 1) << "2.52 s";
  EXPECT_EQ(bed.CountDesignEvents("DeathByThief"), 1);
  EXPECT_EQ(Prefs::GetInt("LastLevelDigit", -1), 2);
  (void)caughtAt;
}

TEST(Robber, ALifelessBodyTouchingTheSnakeDoesNothing) {
  FinishBed bed(Level(1, 64));
  bed.ArriveAndArm();
  Robber& robber = *bed.Robbers().at(0);
  Ref<GameObject> body(robber.gameObject);
  robber.TakeDamage(99999);
  bed.Step();
  body->transform.SetPosition(bed.root->transform.Position());
  bed.Seconds(3.0f);
  EXPECT_EQ(bed.CountDesignEvents("DeathByThief"), 0);
  EXPECT_EQ(bed.CountDesignEvents("LevelFailed"), 0);
  EXPECT_TRUE(bed.Head().gameObject.ActiveSelf());
}

}  // namespace
