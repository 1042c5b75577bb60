// The scenery around the stage: every prop of the chosen look stands beside the stage (on
// the shore, never on the stage), the same seed lays it out the same way, a look that does
// not exist is refused by name, and dressing a level takes nothing from the shared random
// generator that food and robbers draw from.
#include "level/StageDressing.h"
#include "level/StageBounds.h"
#include "snake/SnakeTestBed.h"

#include <gtest/gtest.h>

namespace {

struct DressBed {
  Engine engine{StrictEngineConfig()};
  StageBounds* bounds = nullptr;
  DressBed() {
    GameObject& stage = GameObject::Create("Stage");
    bounds = &stage.AddComponent<StageBounds>();
    testbed::Set(*bounds, "_min", Vector2{-7, -5});
    testbed::Set(*bounds, "_max", Vector2{7, 27});
  }
  StageDressing& Dress(const std::string& look, int seed = 1) {
    GameObject& o = GameObject::Create("Dressing");
    StageDressing& d = o.AddComponent<StageDressing>();
    d.look = look;
    d.seed = seed;
    return d;
  }
  std::vector<Vector3> Props(const StageDressing& d) {
    std::vector<Vector3> out;
    for (Transform* child : d.transform.Children())
      if (child->gameObject.name != "Shore") out.push_back(child->Position());
    return out;
  }
};

TEST(StageDressing, EveryLookStandsBesideTheStageNeverOnIt) {
  for (const char* look : {"meadow", "village", "rocky"}) {
    SCOPED_TRACE(look);
    DressBed bed;
    StageDressing& d = bed.Dress(look);
    bed.engine.Frame(1.0f / 60.0f);
    const auto props = bed.Props(d);
    EXPECT_EQ(static_cast<int>(props.size()), d.PropCount());
    EXPECT_GE(d.PropCount(), 16);
    int left = 0, right = 0;
    for (Vector3 p : props) {
      EXPECT_TRUE(p.x < -7.5f || p.x > 7.5f) << "a prop on the stage at x " << p.x;
      (p.x < 0 ? left : right)++;
    }
    EXPECT_EQ(left, right);
  }
}

TEST(StageDressing, TheSeedDecidesTheLayoutAndTheGameRandomIsUntouched) {
  std::vector<Vector3> first, again, other;
  int drawnWith = 0, drawnWithout = 0;
  for (int run = 0; run < 3; ++run) {
    DressBed bed;
    Random::InitState(42);
    StageDressing& d = bed.Dress("meadow", run == 2 ? 7 : 1);
    bed.engine.Frame(1.0f / 60.0f);
    (run == 0 ? first : run == 1 ? again : other) = bed.Props(d);
    drawnWith = Random::Range(0, 1000000);
  }
  {
    DressBed bed;
    Random::InitState(42);
    bed.engine.Frame(1.0f / 60.0f);
    drawnWithout = Random::Range(0, 1000000);
  }
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  EXPECT_EQ(drawnWith, drawnWithout);
}

TEST(StageDressing, AnUnknownLookIsRefusedByName) {
  DressBed bed;
  bed.Dress("moon");
  try {
    bed.engine.Frame(1.0f / 60.0f);
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("\"moon\""), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("meadow, village, rocky"), std::string::npos);
  }
}

}  // namespace
