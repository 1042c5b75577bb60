// The authored content: every wallet template looks and behaves like its digit, the basic
// food is edible as it lies, and every level scene carries the pieces a level needs.
#include "finish/Robber.h"
#include "finish/RobberSpawner.h"
#include "level/Diamond.h"
#include "level/Food.h"
#include "level/FoodOnSpawnFixer.h"
#include "level/FoodSpawner.h"
#include "level/FoodWalletScaleFixer.h"
#include "level/Gate.h"
#include "level/MaterialSetter.h"
#include "level/StageBounds.h"
#include "persistence/PrefsWrapper.h"
#include "platform/motion/Physics.h"
#include "platform/motion/Spline.h"
#include "ui/ResolutionFix.h"
#include "snake/SnakeTestBed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

TEST(WalletTemplates, EachDigitHasItsOwnLookAndTheRequiredParts) {
  Engine engine{StrictEngineConfig()};
  std::set<std::string> materials;
  float lastScale = 0;
  for (const auto& row : testbed::WalletRows()) {
    GameObject& wallet = Instantiate(row.prefab, {0, 0, 0}, Quaternion{1, 0, 0, 0});
    SCOPED_TRACE(row.prefab.templateName);
    auto* entity = wallet.GetComponent<SnakePartEntity>();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->PartDigit(), row.digit);
    EXPECT_FALSE(entity->IsHeadPart());
    EXPECT_NE(wallet.GetComponent<SnakePartMovemet>(), nullptr);
    EXPECT_NE(wallet.GetComponent<MeshFilter>(), nullptr);
    auto* box = wallet.GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isTrigger);
    auto* outline = wallet.GetComponent<Outline>();
    ASSERT_NE(outline, nullptr);
    // Dangers are marked from the first frame: the head starts at 2.
    EXPECT_EQ(outline->Enabled(), row.digit > 2);
    EXPECT_EQ(wallet.LayerName(), "Snake");
    Transform& label = entity->GetDigitCanvasTransform();
    EXPECT_NE(&label, &wallet.transform);
    const Text* text = label.gameObject.GetComponentInChildren<Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, std::to_string(row.digit));
    ASSERT_NE(text->gameObject.GetComponent<Canvas>(), nullptr);
    EXPECT_TRUE(text->gameObject.GetComponent<Canvas>()->worldSpace);
    // The turning label stays upright, its face leans back so that the high game camera
    // reads the digit at full height instead of foreshortened.
    EXPECT_NEAR(label.Forward().y, 0, 1e-4);
    EXPECT_LT(text->transform.Forward().y, -0.5f);
    auto* renderer = wallet.GetComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->materials.at(0), "Wallet" + std::to_string(row.digit));
    EXPECT_TRUE(Material::Exists(renderer->materials.at(0)));
    materials.insert(renderer->materials.at(0));
    EXPECT_GT(row.scaleFactor, lastScale);
    lastScale = row.scaleFactor;
  }
  EXPECT_EQ(materials.size(), 13u);
}

TEST(WalletTemplates, BasicFoodLiesReadyToBeEaten) {
  Engine engine{StrictEngineConfig()};
  GameObject& food = Instantiate(Prefab::FromTemplate("BasicFood"), {0, 0, 0}, Quaternion{1, 0, 0, 0});
  EXPECT_EQ(food.LayerName(), "SnakeFood");
  EXPECT_TRUE(food.GetComponent<BoxCollider>()->isTrigger);
  EXPECT_EQ(food.GetComponent<SnakePartEntity>()->PartDigit(), 2);
  EXPECT_NE(food.GetComponent<Food>(), nullptr);
  EXPECT_NE(food.GetComponent<FoodWalletScaleFixer>(), nullptr);
  EXPECT_GE(food.GetComponent<SnakePartFactory>()->Rows().size(), 7u);
  EXPECT_EQ(food.GetComponent<SnakePartMovemet>(), nullptr);
  for (const char* effect : {"GrowUpVfx", "AppendVfx", "DeathVfx"}) {
    GameObject& copy = Instantiate(Prefab::FromTemplate(effect), {0, 0, 0}, Quaternion{1, 0, 0, 0});
    EXPECT_NE(copy.GetComponent<ParticleSystem>(), nullptr) << effect;
  }
}

class LevelScene : public ::testing::TestWithParam<const char*> {};

TEST_P(LevelScene, CarriesEverythingALevelNeeds) {
  Engine engine{StrictEngineConfig()};
  engine.LoadSceneNow(GetParam());  // creation only: the HUD of the main scene is not here
  auto snakes = FindObjectsOfType<Snake>();
  ASSERT_EQ(snakes.size(), 1u);
  GameObject& root = snakes[0]->gameObject;
  for (const char* type : {"SnakePartFactory", "SnakeActionsVisualizer", "SnakeMoneyEater", "Death",
                           "HeadSnakeMovement", "Rigidbody", "SplineFollower", "StageBounds", "MeshFilter"}) {
    bool found = false;
    for (const auto& c : root.Components()) found |= c->TypeName() == type;
    EXPECT_TRUE(found) << GetParam() << ": the snake's root lacks " << type;
  }
  ASSERT_TRUE(root.GetComponent<BoxCollider>() && root.GetComponent<BoxCollider>()->isTrigger);
  EXPECT_EQ(snakes[0]->SnakeParts().size(), 1u);
  EXPECT_EQ(snakes[0]->SnakeParts()[0]->transform.Parent(), &root.transform);
  EXPECT_TRUE(snakes[0]->SnakeParts()[0]->IsHeadPart());

  Camera* camera = Camera::Main();
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(camera->gameObject.CompareTag("MainCamera"));
  EXPECT_NE(camera->gameObject.GetComponent<CameraController>(), nullptr);
  EXPECT_EQ(snakes[0]->GetCameraTransform().Get(), &camera->transform);

  // The camera's view on a 16:9 phone is the one the stage is laid out for; a taller
  // 20:9 phone must not lose much of the stage's width to its narrower screen.
  const ResolutionFix* fit = camera->gameObject.GetComponent<ResolutionFix>();
  ASSERT_NE(fit, nullptr);
  const auto across = [&](float ratio) {  // horizontal field of view, degrees
    return 2 * glm::degrees(std::atan(std::tan(glm::radians(fit->FieldOfViewFor(ratio)) / 2) / ratio));
  };
  EXPECT_NEAR(fit->FieldOfViewFor(1920.0f / 1080.0f), 42.96f, 0.1f) << GetParam();
  EXPECT_GT(across(1600.0f / 720.0f), 0.85f * across(1920.0f / 1080.0f)) << GetParam();
  EXPECT_TRUE(LevelLoop::HasInstance());
  EXPECT_NE(FindObjectOfType<Light>(), nullptr);
  EXPECT_FALSE(FindObjectsOfType<FoodOnSpawnFixer>().empty());

  // The key starts hidden; the spawner had a point for every attempt.
  EXPECT_EQ(FindObjectOfType<GateKey>(), nullptr);
  EXPECT_NE(FindObjectOfType<GateKey>(true), nullptr);
  auto* spawner = FindObjectOfType<FoodSpawner>();
  ASSERT_NE(spawner, nullptr);
  for (const std::string& line : Debug::Captured())
    EXPECT_EQ(line.find("ran out of spawn points"), std::string::npos) << GetParam() << ": " << line;
  EXPECT_GT(spawner->SpawnedBaseFood(), 10);

  // Nothing lies outside the stage's bounds or within reach of the snake at the start.
  const StageBounds& bounds = *root.GetComponent<StageBounds>();
  for (SnakePartEntity* wallet : FindObjectsOfType<SnakePartEntity>()) {
    if (wallet->IsHeadPart()) continue;
    const Vector3 p = wallet->transform.Position();
    EXPECT_GE(p.x, bounds.Min().x - 1) << GetParam();
    EXPECT_LE(p.x, bounds.Max().x + 1) << GetParam();
    EXPECT_GT(glm::length(p - root.transform.Position()), 3.0f) << GetParam();
    EXPECT_LT(p.z, bounds.Max().y) << GetParam() << ": food behind the closed gate";
  }

  // Any spawn point may get a deadly wallet: none lies in the straight run-up that the
  // first touch sets off, before the player has had a moment to steer.
  GameObject* points = GameObject::Find("SpawnPoints");
  ASSERT_NE(points, nullptr);
  const Vector3 start = root.transform.Position();
  for (Transform* point : points->transform.Children()) {
    const Vector3 p = point->Position() - start;
    EXPECT_FALSE(std::abs(p.x) < 1.6f && p.z > 0 && p.z < 8.5f)
        << GetParam() << ": spawn point " << point->gameObject.name << " lies in the run-up";
  }
}

TEST_P(LevelScene, SpawnPointsKeepEveryWalletTheyAreGiven) {
  // A basic wallet lies unturned at its point; two that overlap, or one in a food-free
  // volume, lose a wallet at once, and the level starts short of its authored count.
  Engine engine{StrictEngineConfig()};
  GameObject& probe = Instantiate(Prefab::FromTemplate("BasicFood"), {0, 0, 0}, Quaternion{1, 0, 0, 0});
  const BoxCollider& probeBox = *probe.GetComponent<BoxCollider>();
  const Vector3 half = 0.5f * Vector3(probeBox.size) * probe.transform.LossyScale();
  const Vector3 lift = Vector3(probeBox.center) * probe.transform.LossyScale();
  engine.LoadSceneNow(GetParam());
  GameObject* points = GameObject::Find("SpawnPoints");
  ASSERT_NE(points, nullptr);
  std::vector<std::pair<std::string, Vector3>> at;
  for (Transform* point : points->transform.Children()) at.emplace_back(point->gameObject.name, point->Position() + lift);
  const Quaternion none{1, 0, 0, 0};
  for (std::size_t i = 0; i < at.size(); ++i)
    for (std::size_t j = i + 1; j < at.size(); ++j)
      EXPECT_FALSE(Physics::BoxesOverlap(at[i].second, half, none, at[j].second, half, none))
          << GetParam() << ": the wallets at spawn points " << at[i].first << " and " << at[j].first << " would overlap";
  auto volumes = FindObjectsOfType<FoodOnSpawnFixer>();
  ASSERT_FALSE(volumes.empty());
  for (FoodOnSpawnFixer* volume : volumes) {
    const BoxCollider& box = *volume->GetComponent<BoxCollider>();
    const Vector3 scale = box.transform.LossyScale();
    const Vector3 centre = Vector3(box.transform.LocalToWorldMatrix() * Vector4(Vector3(box.center), 1));
    for (const auto& [name, p] : at)
      EXPECT_FALSE(Physics::BoxesOverlap(p, half, none, centre, 0.5f * Vector3(box.size) * scale, box.transform.Rotation()))
          << GetParam() << ": spawn point " << name << " lies in the food-free volume " << volume->gameObject.name;
  }
}

TEST_P(LevelScene, IsSafeAtTheStartDressedInItsOwnLookAndHasDiamonds) {
  // Loaded as the level it is, so that its look is the one a player sees.
  const int number = std::stoi(std::string(GetParam()).substr(std::string("Level").size()));
  Engine engine{StrictEngineConfig()};
  PrefsWrapper::SetLevel(number);
  engine.LoadSceneNow(GetParam());
  Snake* snake = FindObjectOfType<Snake>();
  ASSERT_NE(snake, nullptr);
  const Vector3 start = snake->transform.Position();
  const auto flat = [&](Vector3 p) { return glm::length(Vector2{p.x - start.x, p.z - start.z}); };

  // A new player's first moves meet nothing that kills: no wallet bigger than the start
  // digit, and no point one could be spawned at, within 6 units of the start.
  for (SnakePartEntity* wallet : FindObjectsOfType<SnakePartEntity>()) {
    if (wallet->IsHeadPart() || wallet->PartDigit() <= 2) continue;
    EXPECT_GT(flat(wallet->transform.Position()), 6.0f)
        << GetParam() << ": a " << wallet->PartDigit() << " lies within 6 units of the start";
  }
  GameObject* points = GameObject::Find("SpawnPoints");
  ASSERT_NE(points, nullptr);
  for (Transform* point : points->transform.Children())
    EXPECT_GT(flat(point->Position()), 6.0f)
        << GetParam() << ": spawn point " << point->gameObject.name << " lies within 6 units of the start";

  // Diamonds on the stage, before the gate and within the snake's reach, and along the
  // road, beside its curve as authored.
  Gate* gate = FindObjectOfType<Gate>();
  GameObject* road = GameObject::Find("RoadSpline");
  ASSERT_TRUE(gate && road && road->GetComponent<SplineComputer>());
  const SplineComputer& curve = *road->GetComponent<SplineComputer>();
  const StageBounds& bounds = *snake->gameObject.GetComponent<StageBounds>();
  const float gateZ = gate->transform.Position().z;
  int onStage = 0, onRoad = 0;
  for (Diamond* diamond : FindObjectsOfType<Diamond>()) {
    const Vector3 p = diamond->transform.Position();
    if (p.z < gateZ) {
      EXPECT_TRUE(p.x > bounds.Min().x && p.x < bounds.Max().x && p.z > bounds.Min().y && p.z < bounds.Max().y)
          << GetParam() << ": a diamond at " << p.x << "," << p.z << " lies out of the snake's reach";
      ++onStage;
    } else {
      const Vector3 onCurve = curve.Evaluate(curve.Project(p)).position;
      EXPECT_LT(flat(p - onCurve + start), 2.0f)
          << GetParam() << ": a diamond at " << p.x << "," << p.z << " lies off the road";
      ++onRoad;
    }
  }
  EXPECT_GE(onStage, 2) << GetParam() << ": diamonds on the stage";
  EXPECT_GE(onRoad, 2) << GetParam() << ": diamonds along the road";
  EXPECT_NE(GameObject::FindWithTag("VFXcollector"), nullptr) << GetParam();

  // The level's own look: every plate of the stage in the one stage material (the n-th of
  // the list while it lasts), the water in the n-th water material.
  auto* looks = FindObjectOfType<MaterialSetter>();
  ASSERT_NE(looks, nullptr) << GetParam();
  const auto& stages = looks->StageMaterials();
  const auto& waters = looks->WaterMaterials();
  ASSERT_GE(stages.size(), 5u);
  ASSERT_GE(waters.size(), 5u);
  std::set<std::string> stageLooks;
  int plates = 0;
  for (MeshRenderer* renderer : FindObjectsOfType<MeshRenderer>()) {
    if (renderer->materials.empty()) continue;
    const std::string& m = renderer->materials[0];
    if (std::find(stages.begin(), stages.end(), m) == stages.end()) continue;
    stageLooks.insert(m);
    ++plates;
  }
  EXPECT_GE(plates, 1) << GetParam();
  EXPECT_EQ(stageLooks.size(), 1u) << GetParam() << ": a plate of the stage keeps another look";
  GameObject* water = GameObject::Find("Water");
  ASSERT_TRUE(water && water->GetComponent<MeshRenderer>());
  if (number <= static_cast<int>(stages.size()) && !stageLooks.empty()) {
    EXPECT_EQ(*stageLooks.begin(), stages[number - 1]) << GetParam();
  }
  if (number <= static_cast<int>(waters.size())) {
    EXPECT_EQ(water->GetComponent<MeshRenderer>()->materials.at(0), waters[number - 1]) << GetParam();
  }
}

// The shoot-out climbs with the levels: never fewer robbers, never weaker ones than the level
// before, and the last levels send four of the toughest every time, so that what wins them
// is steady tapping rather than a lucky draw of two.
TEST(LevelRobbers, RiseInCountAndToughnessWithTheLevels) {
  struct Finish {
    int fewest, most;
    float hp;
  };
  std::vector<Finish> finishes;
  for (int n = 1; n <= 15; ++n) {
    Engine engine{StrictEngineConfig()};
    PrefsWrapper::SetLevel(n);
    engine.LoadSceneNow("Level" + std::to_string(n));
    auto spawners = FindObjectsOfType<RobberSpawner>();
    ASSERT_EQ(spawners.size(), 1u) << "Level" << n;
    const RobberSpawner& spawner = *spawners[0];
    std::set<int> counts;
    for (int draw = 0; draw < 200; ++draw)
      counts.insert(RobberSpawner::RobberCountForLevel(n, spawner.fewestRobbers, spawner.mostRobbers));
    GameObject& robber = Instantiate(spawner.RobberTemplate(), {0, 0, 0}, Quaternion{1, 0, 0, 0});
    const float hp = spawner.HpForLevel(robber.GetComponent<Robber>()->MaxHp(), n);
    finishes.push_back({*counts.begin(), *counts.rbegin(), hp});
  }
  for (std::size_t i = 1; i < finishes.size(); ++i) {
    const std::string level = "Level" + std::to_string(i + 1);
    EXPECT_GE(finishes[i].fewest, finishes[i - 1].fewest) << level;
    EXPECT_GE(finishes[i].most, finishes[i - 1].most) << level;
    EXPECT_GE(finishes[i].hp, finishes[i - 1].hp) << level;
  }
  EXPECT_EQ(finishes[0].most, 1);
  EXPECT_EQ(finishes[1].fewest, 2);
  EXPECT_EQ(finishes[1].most, 2);
  EXPECT_EQ(finishes[2].hp, 13.0f);
  for (int n = 12; n <= 15; ++n) {
    EXPECT_EQ(finishes[static_cast<std::size_t>(n - 1)].fewest, 4) << "Level" << n;
    EXPECT_EQ(finishes[static_cast<std::size_t>(n - 1)].most, 4) << "Level" << n;
    EXPECT_EQ(finishes[static_cast<std::size_t>(n - 1)].hp, 32.0f) << "Level" << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelScene,
                         ::testing::Values("Level1", "Level2", "Level3", "Level4", "Level5", "Level6", "Level7",
                                           "Level8", "Level9", "Level10", "Level11", "Level12", "Level13", "Level14",
                                           "Level15"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
