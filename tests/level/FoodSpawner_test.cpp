// Food placement: the special digits follow from the carried digit, nothing lies within
// 3 units of the snake, and every spawn point is used at most once.
#include "level/Food.h"
#include "level/FoodOnSpawnFixer.h"
#include "level/FoodSpawner.h"
#include "level/FoodWalletScaleFixer.h"
#include "snake/SnakeTestBed.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using testbed::Bed;

// Tests fill this by position, so the field order matters: {Ring(60), 0, 20, 20} means 60 points,
// no basic food, 20 edible and 20 deadly attempts.
struct SpawnerSetup {
  std::vector<Vector3> points;
  int basic = 0, eat = 0, fail = 0;
};

// Builds the spawner and its point objects in the active scene, so a Bed has to exist first. Tests
// read the placed wallets straight after this returns, because the placement is set off by the
// wake at the end. The scene owns the objects; the returned reference is good only while the Bed
// lives.
FoodSpawner& MakeSpawner(const SpawnerSetup& s) {
  Scene& scene = SceneManager::GetActiveScene();
  std::vector<GameObject*> made;
  GameObject& object = engine_detail::CreateDormantObject("FoodSpawner", scene);
  made.push_back(&object);
  GameObject& helper = engine_detail::CreateDormantObject("SpawnPoints", scene);
  helper.transform.SetParent(&object.transform, false);
  made.push_back(&helper);
  for (const Vector3& p : s.points) {
    GameObject& point = engine_detail::CreateDormantObject("P", scene);
    point.transform.SetParent(&helper.transform, false);
    // Set after the parenting and as a world position, so the point lies exactly where the test
    // put it.
    point.transform.SetPosition(p);
    made.push_back(&point);
  }
  auto& spawner = object.AddComponentDormant<FoodSpawner>();
  object.AddComponentDormant<SnakePartFactory>().SetRows(testbed::WalletRows());
  // The strings have to match the spawner's field names; a field renamed there needs the same
  // change here.
  testbed::SetRef(spawner, "_spawnPosesHelper", helper.transform);
  testbed::Set(spawner, "_basicFood", Prefab::FromTemplate("BasicFood"));
  testbed::Set(spawner, "_basicFoodCount", s.basic);
  testbed::Set(spawner, "_specialFoodEatingCount", s.eat);
  testbed::Set(spawner, "_specialFoodFailCount", s.fail);
  // Everything wakes together and last: a spawner woken earlier would start without its points,
  // its prefab or its counts.
  engine_detail::WakeObjects(made);
  return spawner;
}

// Evenly spaced points on a circle around the origin at height 0, the first at {radius, 0, 0}. The
// default radius of 10 is well clear of the 3 units around the snake, while a radius of 2 puts
// every point inside them. A count of 0 gives an empty list.
std::vector<Vector3> Ring(int count, float radius = 10) {
  std::vector<Vector3> out;
  for (int i = 0; i < count; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
    out.push_back({radius * std::cos(a), 0, radius * std::sin(a)});
  }
  return out;
}

// Looks at direct children only. The SpawnPoints helper is one of them but carries no
// SnakePartEntity, so it drops out, as does a wallet that is marked for destruction and still
// hangs in the hierarchy.
std::vector<SnakePartEntity*> Wallets(const FoodSpawner& spawner) {
  std::vector<SnakePartEntity*> out;
  for (Transform* child : spawner.transform.Children())
    if (auto* e = child->gameObject.GetComponent<SnakePartEntity>(); e && !child->gameObject.IsDestroyMarked())
      out.push_back(e);
  return out;
}

TEST(FoodSpawner, SpecialDigitsFollowTheCarriedDigit) {
  struct Case {
    int carried;
    std::set<int> edible, deadly;
  };
  // Edible digits are a quarter and a half of the carried one, deadly ones its double, fourfold
  // and eightfold: 16 gives 4 and 8, then 32, 64 and 128. Carrying 8 still expects nothing edible,
  // although 2 and 4 would be its quarter and half.
  const Case cases[] = {{2, {}, {4, 8, 16}},
                        {8, {}, {16, 32, 64}},
                        {16, {4, 8}, {32, 64, 128}},
                        // a store no head can carry counts as 2, a huge power of two as 2^26
                        {3, {}, {4, 8, 16}},
                        {-2, {}, {4, 8, 16}},
                        {1 << 30, {1 << 24, 1 << 25}, {1 << 27, 1 << 28, 1 << 29}}};
  for (const Case& c : cases) {
    Bed::Options o;
    o.carriedDigit = c.carried;
    o.withSteering = false;
    Bed bed(o);
    // At most 40 attempts meet 60 points, all far from the snake, so neither distance nor running
    // out can lower the counts below.
    FoodSpawner& spawner = MakeSpawner({Ring(60), 0, 20, 20});
    std::map<int, int> seen;
    for (SnakePartEntity* w : Wallets(spawner)) {
      ++seen[w->PartDigit()];
      EXPECT_EQ(w->gameObject.LayerName(), "SnakeFood");
      EXPECT_TRUE(w->gameObject.GetComponent<BoxCollider>()->isTrigger);
      // Wallet templates come with the movement component, which lying food must not keep. No step
      // has run yet, so a component that is only marked for destruction passes too.
      EXPECT_EQ(w->gameObject.GetComponent<SnakePartMovemet>() == nullptr ||
                    w->gameObject.GetComponent<SnakePartMovemet>()->DestroyMarked(),
                true);
    }
    std::set<int> expected = c.edible;
    expected.insert(c.deadly.begin(), c.deadly.end());
    std::set<int> digits;
    int count = 0;
    for (auto [digit, n] : seen) {
      digits.insert(digit);
      count += n;
    }
    EXPECT_EQ(digits, expected) << "carried " << c.carried;  // 20 draws of 2 or 3 values: all appear
    // With no edible digit to draw, the 20 eating attempts place nothing and only the 20 deadly
    // wallets remain.
    EXPECT_EQ(count, c.edible.empty() ? 20 : 40) << "carried " << c.carried;
  }
}

TEST(FoodSpawner, NothingWithinThreeUnitsOfTheSnake) {
  struct Case {
    Vector3 point;
    bool placed;
  };
  // The limit itself is refused: 3.0 fails and 3.001 passes. The last point has both coordinates
  // below 3 but lies sqrt(2.2² + 2.2²) = 3.11 away, so the straight distance counts, not each
  // axis.
  const Case cases[] = {{{3.0f, 0, 0}, false}, {{0, 0, 3.001f}, true}, {{0, 0, -2}, false}, {{-2.2f, 0, 2.2f}, true}};
  for (const Case& c : cases) {
    Bed bed(Bed::Options{.withSteering = false});
    FoodSpawner& spawner = MakeSpawner({{c.point}, 0, 0, 1});  // one deadly wallet, never retried
    bed.Step();
    EXPECT_EQ(Wallets(spawner).size(), c.placed ? 1u : 0u) << Math::ToString(c.point);
    // The point is spent whether or not the wallet was kept.
    EXPECT_TRUE(spawner.SpawnPoses().empty());
  }
}

TEST(FoodSpawner, ABasicWalletTooCloseIsRetriedElsewhere) {
  Bed bed(Bed::Options{.withSteering = false});
  // The first two points are 1.41 and 2 units away, the third 11.3. Whatever order they are drawn
  // in, only {8, 0, 8} can hold the wallet.
  FoodSpawner& spawner = MakeSpawner({{{1, 0, 1}, {0, 0, 2}, {8, 0, 8}}, 1, 0, 0});
  bed.Step();
  ASSERT_EQ(Wallets(spawner).size(), 1u);
  EXPECT_TRUE(Math::ApproximatelyEqual(Wallets(spawner)[0]->transform.Position(), Vector3{8, 0, 8}));
  // Refused tries are not counted, only the wallet that stayed.
  EXPECT_EQ(spawner.SpawnedBaseFood(), 1);
}

TEST(FoodSpawner, ASpecialWalletTooCloseIsDroppedNotRetried) {
  // Every point lies within 3 units of the snake: each special wallet uses up one point
  // and is dropped; a retry would eat through all of them and report running out.
  struct Case {
    int carried, eat, fail;
  };
  // Two attempts in each case: two deadly, two edible, one of each. The edible ones need a carried
  // 16, since 2 has no edible digits.
  const Case cases[] = {{2, 0, 2}, {16, 2, 0}, {16, 1, 1}};
  for (const Case& c : cases) {
    Bed::Options o;
    o.carriedDigit = c.carried;
    o.withSteering = false;
    Bed bed(o);
    FoodSpawner& spawner = MakeSpawner({Ring(6, 2), 0, c.eat, c.fail});
    bed.Step();
    EXPECT_TRUE(Wallets(spawner).empty()) << "carried " << c.carried;
    // Six points less one for each of the two attempts.
    EXPECT_EQ(spawner.SpawnPoses().size(), 4u) << "carried " << c.carried;
    for (const std::string& line : Debug::Captured())
      EXPECT_EQ(line.find("ran out of spawn points"), std::string::npos) << line;
  }
}

TEST(FoodSpawner, EveryPointIsUsedOnceAndRunningOutIsReported) {
  Bed bed(Bed::Options{.withSteering = false});
  const auto points = Ring(12);
  FoodSpawner& spawner = MakeSpawner({points, 10, 0, 4});  // 14 attempts, 12 points
  // Positions are keyed in hundredths of a unit, so rounding noise cannot split one point in two;
  // neighbours on this ring are about 5 units apart and cannot merge.
  std::set<std::pair<int, int>> used;
  for (SnakePartEntity* w : Wallets(spawner))
    used.insert({static_cast<int>(std::lround(w->transform.Position().x * 100)),
                 static_cast<int>(std::lround(w->transform.Position().z * 100))});
  EXPECT_EQ(used.size(), 12u);
  EXPECT_TRUE(spawner.SpawnPoses().empty());
  bool reported = false;
  for (const std::string& line : Debug::Captured()) reported |= line.find("ran out of spawn points") != std::string::npos;
  EXPECT_TRUE(reported);
}

TEST(FoodSpawner, NoBasicFoodStillPlacesTheSpecialOnes) {
  Bed bed(Bed::Options{.withSteering = false});
  FoodSpawner& spawner = MakeSpawner({Ring(8), 0, 3, 3});
  EXPECT_EQ(spawner.SpawnedBaseFood(), 0);
  EXPECT_EQ(Wallets(spawner).size(), 3u);  // carried digit 2: only the deadly ones
  // Eight points less three deadly wallets: the three eating attempts take no point when there is
  // no edible digit.
  EXPECT_EQ(spawner.SpawnPoses().size(), 5u);
}

TEST(FoodSpawner, BasicFoodIsScaledToItsDigitsModel) {
  Bed bed(Bed::Options{.withSteering = false});
  FoodSpawner& spawner = MakeSpawner({Ring(4), 2, 0, 0});
  for (SnakePartEntity* w : Wallets(spawner)) {
    EXPECT_EQ(w->PartDigit(), 2);
    EXPECT_NE(w->gameObject.GetComponent<Food>(), nullptr);
    EXPECT_NEAR(w->transform.LocalScale().x, testbed::WalletRows()[0].scaleFactor, 1e-5f);
  }
}

TEST(FoodWalletScaleFixer, MultipliesTheWalletsOwnScaleByItsDigitsFactor) {
  // The rows' factors grow with the digit (1.0 for 2, 1.12 for 8, 1.3 for 64); the wallet
  // starts at scale 2, so both the factor and the scale it multiplies show.
  struct Case {
    int digit;
    float scale;
  };
  // Start scale 2 times the factor: 2 × 1.0 = 2, 2 × 1.12 = 2.24, 2 × 1.3 = 2.6.
  const Case cases[] = {{2, 2.0f}, {8, 2.24f}, {64, 2.6f}};
  for (const Case& c : cases) {
    Bed bed(Bed::Options{.withSteering = false});
    GameObject& wallet = engine_detail::CreateDormantObject("Wallet", SceneManager::GetActiveScene());
    wallet.transform.SetLocalScale({2, 2, 2});
    wallet.AddComponentDormant<SnakePartFactory>().SetRows(testbed::WalletRows());
    // The digit has to be in place before the wake, since the scale is checked right after it
    // without a step.
    testbed::Set(wallet.AddComponentDormant<SnakePartEntity>(), "_partDigit", c.digit);
    wallet.AddComponentDormant<FoodWalletScaleFixer>();
    engine_detail::WakeObjects({&wallet});
    EXPECT_TRUE(Math::ApproximatelyEqual(wallet.transform.LocalScale(), Vector3{c.scale, c.scale, c.scale}))
        << "digit " << c.digit << ": " << Math::ToString(wallet.transform.LocalScale());
  }
}

TEST(Food, OfTwoOverlappingFoodWalletsOneStays) {
  Bed bed(Bed::Options{.withSteering = false});
  Instantiate(Prefab::FromTemplate("BasicFood"), {6, 0, 6}, Quaternion{1, 0, 0, 0});
  // Only 0.3 units from the first, so the two boxes overlap. Which of them survives is left open.
  Instantiate(Prefab::FromTemplate("BasicFood"), {6.3f, 0, 6}, Quaternion{1, 0, 0, 0});
  bed.Step(2);
  EXPECT_EQ(FindObjectsOfType<Food>().size(), 1u);
}

TEST(FoodOnSpawnFixer, ClearsFoodAtStartThenGoes) {
  Bed bed(Bed::Options{.withSteering = false});
  GameObject& volume = GameObject::Create("NoFood");
  volume.transform.SetPosition({6, 0, 6});
  volume.transform.SetLocalScale({4, 2, 4});
  volume.AddComponent<BoxCollider>().isTrigger = true;
  volume.AddComponent<FoodOnSpawnFixer>();
  // Ref handles turn false once their object is destroyed, so they can still be asked after the
  // steps, when a plain reference would dangle.
  Ref<GameObject> inside(Instantiate(Prefab::FromTemplate("BasicFood"), {6, 0, 6}, Quaternion{1, 0, 0, 0}));
  Ref<GameObject> outside(Instantiate(Prefab::FromTemplate("BasicFood"), {12, 0, 6}, Quaternion{1, 0, 0, 0}));
  Ref<GameObject> special(bed.Food(8, {6.5f, 0, 6}).gameObject);  // not basic food: stays
  Ref<GameObject> fixer(volume);
  bed.Step(2);
  EXPECT_FALSE(inside);
  EXPECT_TRUE(outside);
  EXPECT_TRUE(special);
  // The fixer outlives the clearing by a moment; with the two steps before, about 0.24 s have
  // passed when it must be gone.
  bed.Seconds(0.2f);
  EXPECT_FALSE(fixer);
  // Food pushed into the place later is left alone.
  Ref<GameObject> later(Instantiate(Prefab::FromTemplate("BasicFood"), {6, 0, 6}, Quaternion{1, 0, 0, 0}));
  // As many steps as were enough to clear the first wallet at this same spot.
  bed.Step(2);
  EXPECT_TRUE(later);
}

}  // namespace
