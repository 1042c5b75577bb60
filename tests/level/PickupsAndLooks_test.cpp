// Diamonds (only the snake's layer collects, the balance and the HUD at once, the effect
// under the level's effect parent), the per-level stage and water looks, and the first
// level's guide line.
#include "flow/FlowKit.h"
#include "level/Diamond.h"
#include "level/MaterialSetter.h"
#include "level/TutorLineRenderer.h"
#include "persistence/PrefsWrapper.h"
#include "platform/motion/Physics.h"
#include "platform/motion/Spline.h"
#include "platform/render/Render.h"
#include "platform/ui/UI.h"
#include "snake/SnakeTestBed.h"

#include <limits>
#include <map>
#include <set>

using flowkit::FindAny;
using flowkit::Kit;
using nlohmann::json;

namespace {

// Lays an object on the ground plane: the height is fixed at 0, which the road test later checks a
// moved diamond still has.
json At(float x, float z) { return {{"position", {x, 0, z}}}; }

// Runs against a small Level1 with two diamonds, ten units apart so that a visitor at one does not
// touch the other. They differ in the _vfx override, and the balance starts at 41, so a single
// pick-up has to read 42.
class Diamonds : public ::testing::Test {
 protected:
  void SetUp() override {
    kit.WriteScene("Level1", {{"objects",
                               {{{"id", "fx"}, {"name", "Effects"}, {"tag", "VFXcollector"}},
                                {{"template", "Diamond"}, {"name", "WithEffect"}, {"transform", At(0, 10)}},
                                {{"template", "Diamond"},
                                 {"name", "NoEffect"},
                                 {"transform", At(10, 10)},
                                 {"overrides", {{"Diamond", {{"_vfx", ""}}}}}}}}});
    kit.Start();
    auto counting = std::make_unique<CountingHapticsBackend>();
    // The raw pointer is taken before the move, because afterwards the unique_ptr here is empty
    // and the engine owns the backend. It may be read only as long as the kit's engine keeps that
    // backend.
    haptics = counting.get();
    kit.engine->SetHapticsBackend(std::move(counting));
    // Level and balance are stored before the main scene is entered, so it opens on Level1 with
    // the counter already at 41.
    PrefsWrapper::SetLevel(1);
    PrefsWrapper::SetDiamonds(41);
    kit.EnterMain();
  }

  /// Something at the diamond's place, for a few physics steps.
  void Visit(GameObject& visitor, const char* diamond) {
    // The diamond must still exist: the result of FindAny is dereferenced unchecked, so visiting
    // one already collected would crash. The visitor is left standing there afterwards.
    visitor.transform.SetPosition(FindAny(diamond)->transform.Position());
    kit.Frames(3);
  }
  GameObject& Body(const char* name, const char* layer, bool trigger) {
    GameObject& o = GameObject::Create(name);
    o.SetLayer(layer);
    // Parked at z -30, far from the diamonds at z 10, so nothing touches until a test moves the
    // body.
    o.transform.SetPosition({0, 0, -30});
    o.AddComponent<BoxCollider>().isTrigger = trigger;
    auto& body = o.AddComponent<Rigidbody>();
    // Without gravity the body stays at the height it is placed at while the physics steps run.
    body.useGravity = false;
    return o;
  }
  std::string Counter() { return FindAny("diamondsText")->GetComponent<Text>()->text; }

  Kit kit;
  CountingHapticsBackend* haptics = nullptr;
};

// The refused visitors come first and share one diamond with the snake part, so the same diamond
// that ignored food, a robber and a plain trigger is then shown to be collectable.
TEST_F(Diamonds, OnlyTheSnakesLayerCollects) {
  GameObject& food = Instantiate(Prefab::FromTemplate("BasicFood"), Vector3{0, 0, -30}, Quaternion{1, 0, 0, 0});
  ASSERT_EQ(food.LayerName(), "SnakeFood");
  Visit(food, "WithEffect");
  Visit(Body("Robber", "Robber", false), "WithEffect");
  Visit(Body("Crate", "Default", true), "WithEffect");
  EXPECT_NE(FindAny("WithEffect"), nullptr);
  EXPECT_EQ(PrefsWrapper::Diamonds(), 41);
  EXPECT_EQ(haptics->light, 0);
  EXPECT_EQ(FindAny("Effects")->transform.ChildCount(), 0);

  // A snake part collects it, whatever else is there.
  GameObject& tail = Instantiate(Prefab::FromTemplate("Wallet8"), Vector3{0, 0, -30}, Quaternion{1, 0, 0, 0});
  ASSERT_EQ(tail.LayerName(), "Snake");
  // Copied before the visit, since the diamond is gone afterwards and the effect's place could no
  // longer be compared with it.
  const Vector3 where = FindAny("WithEffect")->transform.Position();
  Visit(tail, "WithEffect");
  EXPECT_EQ(FindAny("WithEffect"), nullptr);
  EXPECT_EQ(PrefsWrapper::Diamonds(), 42);
  // Reads the stored key past the wrapper; the default of -1 tells a missing entry apart from a
  // wrong balance.
  EXPECT_EQ(Prefs::GetInt("Diamond", -1), 42) << "the balance is stored at once";
  EXPECT_EQ(Counter(), "42");
  EXPECT_EQ(haptics->light, 1);
  EXPECT_EQ(haptics->heavy, 0);
  ASSERT_EQ(FindAny("Effects")->transform.ChildCount(), 1);
  const Transform& effect = FindAny("Effects")->transform.GetChild(0);
  EXPECT_EQ(effect.gameObject.name, "DiamondVfx(Clone)");
  EXPECT_NEAR(glm::distance(effect.Position(), where), 0.0f, 1e-4f);
}

TEST_F(Diamonds, TheCounterShowsTheNewBalanceInThePickUpFrame) {
  GameObject& snake = Body("SnakeRoot", "Snake", true);
  // Placed by hand instead of through Visit, which runs three frames in one go and would hide a
  // counter that lags a frame behind.
  snake.transform.SetPosition(FindAny("NoEffect")->transform.Position());
  // Step frame by frame: the counter must change in the frame the diamond goes.
  for (int i = 0; i < 5 && FindAny("NoEffect"); ++i) {
    // Checked before each frame while the diamond still exists. The loop ends right after the
    // frame that removes it, so the 42 below is read with no further frame in between.
    EXPECT_EQ(Counter(), "41");
    kit.Frames(1);
  }
  EXPECT_EQ(FindAny("NoEffect"), nullptr);
  EXPECT_EQ(Counter(), "42");
}

TEST_F(Diamonds, WithoutAnEffectTemplateTheDiamondStillCountsOnce) {
  // Two colliders of the snake enter in the same step: the diamond counts once.
  GameObject& head = Body("Head", "Snake", false);
  GameObject& root = Body("Root", "Snake", true);
  const Vector3 at = FindAny("NoEffect")->transform.Position();
  // Both bodies are moved before any frame runs, so both contacts fall into the same step.
  // Counting each contact would give 43 and two haptic ticks.
  head.transform.SetPosition(at);
  root.transform.SetPosition(at);
  kit.Frames(3);
  EXPECT_EQ(FindAny("NoEffect"), nullptr);
  EXPECT_EQ(PrefsWrapper::Diamonds(), 42);
  EXPECT_EQ(haptics->light, 1);
  EXPECT_EQ(FindAny("Effects")->transform.ChildCount(), 0);
}

// The balance is a plain file a player can edit: at the top of int it stays there.
TEST_F(Diamonds, TheBalanceStopsAtTheLargestInt) {
  // One below the limit: the first diamond brings 2147483646 to 2147483647, and the second would
  // overflow. The second is still removed and still ticks, hence two light haptics at the end.
  PrefsWrapper::SetDiamonds(std::numeric_limits<int>::max() - 1);
  GameObject& snake = Body("SnakeRoot", "Snake", true);
  for (const char* diamond : {"WithEffect", "NoEffect"}) {
    Visit(snake, diamond);
    EXPECT_EQ(FindAny(diamond), nullptr);
    EXPECT_EQ(PrefsWrapper::Diamonds(), 2147483647) << diamond;
    EXPECT_EQ(Prefs::GetInt("Diamond", -1), 2147483647) << diamond;
    EXPECT_EQ(Counter(), "2147483647") << diamond;
  }
  EXPECT_EQ(haptics->light, 2);
}

TEST_F(Diamonds, ABodyThatCollidesIsLoggedByName) {
  // Drops what was logged during the level start, so a match can only come from the visit. The
  // search compares whole lines, so the entry must be exactly the body's name.
  Debug::ClearCapture();
  Visit(Body("Coin", "Projectile", false), "WithEffect");
  const auto& lines = Debug::Captured();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Coin"), lines.end());
  EXPECT_NE(FindAny("WithEffect"), nullptr) << "a collision alone collects nothing";
  EXPECT_EQ(PrefsWrapper::Diamonds(), 41);
}

// The effect is first seen present after the visit's three frames; otherwise an effect that was
// not created at all would pass as one that went away.
TEST_F(Diamonds, ThePickUpEffectGoesAway) {
  Visit(Instantiate(Prefab::FromTemplate("Wallet2"), Vector3{0, 0, -30}, Quaternion{1, 0, 0, 0}), "WithEffect");
  ASSERT_EQ(FindAny("Effects")->transform.ChildCount(), 1);
  kit.Frames(120);
  EXPECT_EQ(FindAny("Effects")->transform.ChildCount(), 0);
}

TEST(DiamondsOnTheRoad, StayBesideTheRoadWhenItBendsAndTheStagesStayPut) {
  // The level start bends the middle of the road; then it is bent again by hand, so that
  // the test does not hang on the drawn bend (which may be none).
  Kit kit;
  kit.WriteScene("Level1", {{"objects",
                             {{{"name", "Effects"}, {"tag", "VFXcollector"}},
                              {{"template", "Road"}, {"transform", At(0, 30)}},
                              {{"template", "Diamond"}, {"name", "Beside"}, {"transform", At(1, 74)}},
                              {{"template", "Diamond"}, {"name", "OnStage"}, {"transform", At(0.5f, 28.5f)}},
                              {{"template", "Diamond"}, {"name", "Afar"}, {"transform", At(8, 60)}}}}});
  kit.Start();
  PrefsWrapper::SetLevel(1);
  kit.EnterMain();
  SplineComputer& road = *FindAny("RoadSpline")->GetComponent<SplineComputer>();
  // Three neighbouring points move by the same 6 units, so the road shifts as a stretch around
  // point 4. That point is read afterwards and so includes both the level's own bend and this one.
  for (int i = 3; i <= 5; ++i) road.SetPointPosition(i, road.GetPointPosition(i) + Vector3{6, 0, 0});
  const Vector3 bentAt = road.GetPointPosition(4);
  kit.Frames(2);

  // Projects the diamond onto the curve and measures its offset along the curve's right vector
  // there: 1 means one unit to the right, a negative value means left. Unlike a plain x
  // difference, this holds on a slanted stretch too.
  const auto beside = [&](const char* name) {  // signed distance to the right of the curve
    const Vector3 p = FindAny(name)->transform.Position();
    const SplineComputer::Sample s = road.Evaluate(road.Project(p));
    return glm::dot(p - s.position, s.right);
  };
  const Vector3 p = FindAny("Beside")->transform.Position();
  EXPECT_NEAR(beside("Beside"), 1.0f, 0.05f) << "one unit to the road's right, as laid";
  EXPECT_NEAR(p.x, bentAt.x + 1, 0.3f) << "carried sideways with the bend";
  EXPECT_NEAR(p.z, bentAt.z, 1.5f) << "about as far along the road";
  EXPECT_EQ(p.y, 0) << "at the height it was laid";
  // Exact comparison on purpose: this diamond and the next must not be moved at all, not even by a
  // rounding error.
  EXPECT_EQ(FindAny("OnStage")->transform.Position(), (Vector3{0.5f, 0, 28.5f})) << "near, but before the road's start";
  EXPECT_EQ(FindAny("Afar")->transform.Position(), (Vector3{8, 0, 60})) << "out of the road's reach";
}

// --- looks -------------------------------------------------------------------------

class Looks : public ::testing::Test {
 protected:
  void SetUp() override {
    kit.WriteScene("Looks",
                   {{"objects",
                     {{{"id", "stageA"}, {"name", "StageA"}, {"components", {{{"type", "MeshRenderer"}}}}},
                      {{"id", "stageB"}, {"name", "StageB"}, {"components", {{{"type", "MeshRenderer"}}}}},
                      {{"id", "water"}, {"name", "Water"}, {"components", {{{"type", "MeshRenderer"}}}}},
                      {{"name", "Looks"},
                       {"components",
                        {{{"type", "MaterialSetter"},
                          {"_stageMaterials", {"Stage1", "Stage2", "Stage3"}},
                          {"_renderers", {"#stageA", "#stageB"}},
                          {"_waterMaterials", {"Water1", "Water2", "Water3"}},
                          {"_waterRend", "#water"}}}}}}}});
    kit.Start();
  }
  /// Loads the scene at that stored level; the stage's and the water's material.
  std::pair<std::string, std::string> Load(int level) {
    // The level has to be stored before the load, because the materials are read straight after
    // it, with no frame run in between.
    PrefsWrapper::SetLevel(level);
    kit.engine->LoadSceneNow("Looks");
    const std::string a = FindAny("StageA")->GetComponent<MeshRenderer>()->materials.at(0);
    EXPECT_EQ(FindAny("StageB")->GetComponent<MeshRenderer>()->materials.at(0), a) << "every stage renderer";
    return {a, FindAny("Water")->GetComponent<MeshRenderer>()->materials.at(0)};
  }
  Kit kit;
};

// Level n takes index n - 1, so level 3 gets the third entry, the last before the draw begins.
// Level 0 falls back to the first entry.
TEST_F(Looks, LevelNTakesTheNthMaterialWhileTheListLasts) {
  const std::map<int, std::pair<std::string, std::string>> cases{
      {1, {"Stage1", "Water1"}}, {2, {"Stage2", "Water2"}}, {3, {"Stage3", "Water3"}}, {0, {"Stage1", "Water1"}}};
  for (const auto& [level, looks] : cases) EXPECT_EQ(Load(level), looks) << "level " << level;
}

TEST_F(Looks, PastTheListAnyMaterialDrawnForStageAndWaterApart) {
  std::set<std::string> stages, waters;
  int apart = 0;
  for (int i = 0; i < 60; ++i) {
    // Cycles through levels 4, 5 and 6, each loaded twenty times, all past the three-entry lists.
    auto [stage, water] = Load(4 + i % 3);
    stages.insert(stage);
    waters.insert(water);
    // The names end in their list position, so comparing last characters compares positions:
    // Stage2 with Water2 counts as equal. Independent draws from three differ about two times in
    // three, some 40 of 60, while one shared draw would give 0.
    if (stage.back() != water.back()) ++apart;
  }
  EXPECT_EQ(stages, (std::set<std::string>{"Stage1", "Stage2", "Stage3"}));
  EXPECT_EQ(waters, (std::set<std::string>{"Water1", "Water2", "Water3"}));
  EXPECT_GT(apart, 20) << "stage and water positions are drawn independently";
}

TEST(MaterialChoice, IndexByLevel) {
  Engine engine(StrictEngineConfig());
  EXPECT_EQ(MaterialSetter::ChooseIndex(1, 3), 0);
  EXPECT_EQ(MaterialSetter::ChooseIndex(3, 3), 2);
  EXPECT_EQ(MaterialSetter::ChooseIndex(-5, 3), 0);
  // With a single entry a draw past the list can only give 0; the repeats would catch an index
  // that runs one too far.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(MaterialSetter::ChooseIndex(9, 1), 0);
}

// --- guide line -----------------------------------------------------------------------

struct Line {
  // Plain pointers that own nothing. They dangle once the object is destroyed, so tests that
  // outlive it ask a Ref instead.
  GameObject* object = nullptr;
  TutorLineRenderer* tutor = nullptr;
  LineRenderer* line = nullptr;
};

// The line's own position matters: it becomes the far end of the line and gives the height of both
// ends.
Line MakeLine(Snake& snake, Vector3 at) {
  GameObject& o = GameObject::Create("TutorLine");
  o.transform.SetPosition(at);
  Line made{&o, nullptr, &o.AddComponent<LineRenderer>()};
  made.tutor = &o.AddComponent<TutorLineRenderer>();
  testbed::SetRef(*made.tutor, "_snake", snake);
  return made;
}

TEST(TutorLine, OnLevelOneRunsFlatFromUnderTheSnakeAndGoesWithIt) {
  testbed::Bed bed(testbed::Bed::Options{.level = 1, .withSteering = false});
  bed.root->transform.SetPosition({1.5f, 0.8f, 2});
  Line l = MakeLine(*bed.snake, {3, 0.05f, 24});
  Ref<GameObject> handle(*l.object);
  bed.Step();
  EXPECT_TRUE(l.line->Enabled());
  ASSERT_EQ(l.line->PositionCount(), 2);
  // The near end takes x and z from the snake but y from the line object: 0.05, not the snake's
  // 0.8. That keeps the line flat on the ground.
  EXPECT_EQ(l.line->positions[0], (Vector3{1.5f, 0.05f, 2}));
  EXPECT_EQ(l.line->positions[1], (Vector3{3, 0.05f, 24}));
  bed.root->transform.SetPosition({-2, 0.8f, 6});
  bed.Step();
  EXPECT_EQ(l.line->positions[0], (Vector3{-2, 0.05f, 6}));

  Destroy(*bed.root);
  bed.Step(2);
  EXPECT_FALSE(handle) << "the line removes itself once the snake is gone";
}

TEST(TutorLine, FromLevelTwoTheLineIsOffAndStaysPut) {
  for (int level : {2, 7}) {
    testbed::Bed bed(testbed::Bed::Options{.level = level, .withSteering = false});
    Line l = MakeLine(*bed.snake, {3, 0.05f, 24});
    Ref<GameObject> handle(*l.object);
    // Checked before any step, so the line must be off as soon as it is made and not show for a
    // first frame.
    EXPECT_FALSE(l.line->Enabled()) << "level " << level;
    bed.Step(2);
    EXPECT_EQ(l.line->PositionCount(), 0);
    // On level 1 losing the snake removes the line; here the object has to survive it.
    Destroy(*bed.root);
    bed.Step(2);
    EXPECT_TRUE(handle) << "past level 1 the line's updates do nothing, level " << level;
  }
}

}  // namespace
