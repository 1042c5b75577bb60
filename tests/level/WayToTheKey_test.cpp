// However the spawner deals out its deadly wallets, a head of the digit a player brings in
// still has a way from its start to the key that touches none of them: a wall of bigger
// wallets across the stage would leave the player nothing to do but wait for the timer.
#include "util/PathGrid.h"
#include "level/Gate.h"
#include "level/GateKey.h"
#include "level/StageBounds.h"
#include "persistence/PrefsWrapper.h"
#include "platform/motion/Physics.h"
#include "snake/SnakeTestBed.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Layout {
  const char* scene;
  int carried;
};

class WayToTheKey : public ::testing::TestWithParam<Layout> {};

PathGrid::Box BoxOf(const BoxCollider& box) {
  const Matrix4 m = box.transform.LocalToWorldMatrix();
  const Vector3 centre = Vector3(m * Vector4(Vector3(box.center), 1));
  const Vector3 x = Vector3(m[0]) * (0.5f * box.size.x), z = Vector3(m[2]) * (0.5f * box.size.z);
  return {{centre.x, centre.z}, {x.x, x.z}, {z.x, z.z}};
}

TEST_P(WayToTheKey, IsLeftOpenForTheHeadAPlayerBrings) {
  const Layout layout = GetParam();
  const int number = std::stoi(std::string(layout.scene).substr(5));
  int shut = 0;
  std::string where;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    Engine engine{StrictEngineConfig(seed)};
    PrefsWrapper::SetLevel(number);
    PrefsWrapper::SetLastLevelDigit(layout.carried);
    engine.LoadSceneNow(layout.scene);
    Snake* snake = FindObjectOfType<Snake>();
    ASSERT_NE(snake, nullptr);
    snake->GrowUpOnStart();  // as before its first frame
    SnakePartEntity& head = snake->GetMainPart();
    ASSERT_EQ(head.PartDigit(), layout.carried);
    const auto* mouth = snake->gameObject.GetComponent<BoxCollider>();
    ASSERT_NE(mouth, nullptr);
    // The head faces its way: what passes between two wallets is its width across.
    const Vector3 mouthSize = Vector3(mouth->size) * mouth->transform.LossyScale();
    const float across = 0.5f * mouthSize.x;
    const StageBounds& bounds = *snake->gameObject.GetComponent<StageBounds>();
    PathGrid grid;
    grid.Reset(bounds.Min(), bounds.Max() + Vector2{0.01f, 0.01f}, 0.1f);
    for (SnakePartEntity* wallet : FindObjectsOfType<SnakePartEntity>()) {
      if (wallet->PartDigit() <= layout.carried || wallet->gameObject.LayerName() != "SnakeFood") continue;
      if (auto* box = wallet->gameObject.GetComponent<BoxCollider>()) grid.Close(BoxOf(*box), across);
    }
    const Vector3 start = snake->transform.Position();
    grid.SearchFrom({start.x, start.z});
    GameObject* key = FindObjectOfType<GateKey>(true) ? &FindObjectOfType<GateKey>(true)->gameObject : nullptr;
    ASSERT_NE(key, nullptr);
    const Vector3 k = key->transform.Position();
    // Touching the key is enough: the head's centre needs to come within the two reaches.
    const float reach = 0.5f * mouthSize.z + 0.5f;
    if (grid.WayTo({k.x, std::min(k.z, bounds.Max().y)}, reach) == PathGrid::kUnreachable) {
      ++shut;
      where += " " + std::to_string(seed);
    }
  }
  EXPECT_EQ(shut, 0) << layout.scene << " carried " << layout.carried << ": no way to the key with seeds" << where;
}

std::vector<Layout> Layouts() {
  std::vector<Layout> all;
  static const char* scenes[] = {"Level1", "Level2",  "Level3",  "Level4",  "Level5",  "Level6",  "Level7", "Level8",
                                 "Level9", "Level10", "Level11", "Level12", "Level13", "Level14", "Level15"};
  for (const char* scene : scenes)
    for (int carried : {2, 32, 128, 1024}) all.push_back({scene, carried});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Levels, WayToTheKey, ::testing::ValuesIn(Layouts()), [](const auto& info) {
  return std::string(info.param.scene) + "_carried" + std::to_string(info.param.carried);
});

}  // namespace
