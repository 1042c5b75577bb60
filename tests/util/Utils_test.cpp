// The toolbox: nearest-object searches, the bounding-box centre, children, layers,
// meshes, debug lines, enum helpers, printing and the chasing tween.
#include "UtilFixture.h"

#include "platform/render/Render.h"
#include "platform/motion/Tween.h"
#include "util/Utils.h"

#include <set>

using Objects = std::vector<Ref<GameObject>>;

// Each case gives positions, a point and the index that should win. A tie goes to the earlier
// entry, so a later object has to be strictly nearer to replace it. In the last case the second
// object is 1 away from the point and the first about 14.
TEST_F(UtilTest, NearestObjectIsTheStrictlyClosestAndTheFirstOfEquals) {
  struct Case {
    const char* what;
    std::vector<Vector3> positions;
    Vector3 point;
    int expected;  // index, -1 for none
  } cases[] = {
      {"empty list", {}, {0, 0, 0}, -1},
      {"single", {{5, 0, 0}}, {0, 0, 0}, 0},
      {"closest in the middle", {{5, 0, 0}, {1, 1, 0}, {-3, 0, 0}}, {0, 0, 0}, 1},
      {"equally near: the earlier wins", {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}, {0, 0, 0}, 0},
      {"measured in 3D from the point", {{0, 0, 0}, {10, 0, 9}}, {10, 0, 10}, 1},
  };
  for (const Case& c : cases) {
    Objects objects = AtAll(c.positions);
    GameObject* nearest = Utils::GetNearestObjectToPoint(c.point, objects);
    // The -1 is turned into a null pointer before it could be used as an index.
    GameObject* expected = c.expected < 0 ? nullptr : objects[static_cast<std::size_t>(c.expected)].Get();
    EXPECT_EQ(nearest, expected) << c.what;
  }
  // The cast gives the null pointer a list type, which selects the form taking a pointer to the
  // list.
  EXPECT_EQ(Utils::GetNearestObjectToPoint({0, 0, 0}, static_cast<Objects*>(nullptr)), nullptr) << "no list at all";
}

TEST_F(UtilTest, NearestObjectDropsDestroyedEntriesAndStillConsidersEveryLiveOne) {
  // Destroyed: the nearest (index 0) and two neighbours in a row, so the entry that moves
  // into a removed place must be examined too.
  Objects objects = AtAll({{0.1f, 0, 0}, {0.2f, 0, 0}, {0.3f, 0, 0}, {4, 0, 0}, {3, 0, 0}, {0.5f, 0, 0}});
  // Copied out before the search, because the search erases entries from the list and the old
  // indexes then no longer fit.
  Ref<GameObject> expected = objects[5];
  Ref<GameObject> secondLive = objects[3];
  Ref<GameObject> thirdLive = objects[4];
  for (int i : {0, 1, 2}) Destroy(objects[static_cast<std::size_t>(i)]);
  engine.Frame(kStep);  // destruction takes effect at the end of the frame

  // The survivors are at distances 4, 3 and 0.5, and the nearest is the last entry. A search that
  // stopped or skipped while removing would miss it.
  EXPECT_EQ(Utils::GetNearestObjectToPoint({0, 0, 0}, objects), expected.Get());
  EXPECT_EQ(objects, (Objects{secondLive, thirdLive, expected})) << "destroyed entries leave the list, order kept";
}

TEST_F(UtilTest, ObjectsInRadiusAreStrictlyInsideInInputOrder) {
  // Two different results are told apart here: no list at all for empty input, and further down a
  // list with nothing in it when no object is near enough.
  EXPECT_FALSE(Utils::GetObjectsInRadius({0, 0, 0}, {}, 5).has_value()) << "an empty list gives no list";

  Objects objects = AtAll({{3, 0, 0}, {0, 0, 2}, {0, 2.999f, 0}, {10, 0, 0}, {0, -1, 0}});
  auto inside = Utils::GetObjectsInRadius({0, 0, 0}, objects, 3);
  ASSERT_TRUE(inside.has_value());
  // The distances are 3, 2, 2.999, 10 and 1, so with a radius of 3 the entries 1, 2 and 4 remain,
  // in input order and not sorted by distance.
  EXPECT_EQ(*inside, (Objects{objects[1], objects[2], objects[4]})) << "the object at exactly the radius is outside";

  auto none = Utils::GetObjectsInRadius({100, 0, 0}, objects, 3);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

TEST_F(UtilTest, NearestInRadiusIgnoresNearerObjectsOutsideNothing) {
  Objects objects = AtAll({{5, 0, 0}, {1.5f, 0, 0}, {-1, 0, 0}});
  // The distances are 5, 1.5 and 1. Two objects are inside the radius of 2 and the nearer one
  // comes last in the list.
  EXPECT_EQ(Utils::GetNearestObjectInRadius({0, 0, 0}, objects, 2), objects[2].Get());
  EXPECT_EQ(Utils::GetNearestObjectInRadius({0, 0, 0}, objects, 0.5f), nullptr) << "nothing inside";
  EXPECT_EQ(Utils::GetNearestObjectInRadius({0, 0, 0}, {}, 100), nullptr) << "empty list";
}

TEST_F(UtilTest, GeometricCentreIsTheMiddleOfTheBoxOfActiveObjects) {
  struct Case {
    const char* what;
    std::vector<float> xs;
    std::vector<bool> active;
    Vector3 expected;
  } cases[] = {
      {"none", {}, {}, {0, 0, 0}},
      {"one, even inactive", {7}, {false}, {7, 0, 0}},
      {"box middle, not the average", {0, 2, 10}, {true, true, true}, {5, 0, 0}},
      {"an inactive later object does not count", {0, 2, 10}, {true, true, false}, {1, 0, 0}},
      {"an inactive first object still anchors the box", {-4, 2, 10}, {false, true, true}, {3, 0, 0}},
  };
  // With xs of 0, 2 and 10 the box middle is 5 where the average would be 4. The first object
  // always starts the box, even when inactive: -4 to 10 gives 3, while leaving it out would give 2
  // to 10 and so 6.
  for (const Case& c : cases) {
    Objects objects;
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
      GameObject& o = At({c.xs[i], 0, 0});
      o.SetActive(c.active[i]);
      objects.emplace_back(o);
    }
    EXPECT_TRUE(Math::ApproximatelyEqual(Utils::GetGeometicCenterOfObjects(objects), c.expected)) << c.what;
  }

  // An object's own flag counts, not its parents': one active itself under a switched-off
  // parent widens the box; one switched off under an active parent does not.
  {
    GameObject& hiddenParent = At({0, 0, 0}, "Hidden");
    hiddenParent.SetActive(false);
    GameObject& inside = At({20, 0, 0}, "Inside");
    inside.transform.SetParent(&hiddenParent.transform, true);
    GameObject& shownParent = At({0, 0, 0}, "Shown");
    GameObject& off = At({-30, 0, 0}, "Off");
    off.transform.SetParent(&shownParent.transform, true);
    off.SetActive(false);
    // Checks the setup: the object must be hidden through its parent while its own flag is still
    // on, or the case would prove nothing.
    ASSERT_FALSE(inside.ActiveInHierarchy());
    Objects objects{Ref<GameObject>(At({0, 0, 0})), Ref<GameObject>(inside), Ref<GameObject>(off)};
    // The box runs from 0 to 20. Counting the switched-off object at -30 would give -5, and
    // leaving out the one under the hidden parent would give 0.
    EXPECT_TRUE(Math::ApproximatelyEqual(Utils::GetGeometicCenterOfObjects(objects), Vector3(10, 0, 0)));
  }

  // Each axis on its own: the box of (0,0,0), (2,-4,1), (1,6,-3).
  Objects spread = AtAll({{0, 0, 0}, {2, -4, 1}, {1, 6, -3}});
  // x runs from 0 to 2, y from -4 to 6 and z from -3 to 1, so the middles are 1, 1 and -1.
  EXPECT_TRUE(Math::ApproximatelyEqual(Utils::GetGeometicCenterOfObjects(spread), Vector3(1, 1, -1)));
}

TEST_F(UtilTest, AllChildrenAreTheDirectOnesInSiblingOrder) {
  GameObject& parent = GameObject::Create("Parent");
  GameObject& b = GameObject::Create("B");
  GameObject& a = GameObject::Create("A");
  GameObject& grandchild = GameObject::Create("Grandchild");
  // B is attached before A, so a result sorted by name would fail the order check.
  b.transform.SetParent(&parent.transform);
  a.transform.SetParent(&parent.transform);
  grandchild.transform.SetParent(&a.transform);

  auto children = Utils::GetAllChildren(parent.transform);
  // A search that went deeper would return three. Stopping here also protects the two index reads
  // that follow.
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0].Get(), &b.transform);
  EXPECT_EQ(children[1].Get(), &a.transform);
  EXPECT_TRUE(Utils::GetAllChildren(grandchild.transform).empty());
}

TEST_F(UtilTest, LayersByNameOnTheObjectOnly) {
  const int snake = Utils::GetLayerInt("Snake");
  EXPECT_EQ(snake, engine.Project().LayerIndex("Snake"));
  // New objects are on layer 0, so the layer must have another number for the checks on parent and
  // child to mean anything.
  EXPECT_GT(snake, 0);
  EXPECT_EQ(Utils::GetLayerInt("NoSuchLayer"), -1);

  GameObject& parent = GameObject::Create("Parent");
  GameObject& child = GameObject::Create("Child");
  child.transform.SetParent(&parent.transform);
  Utils::SetLayer(parent.transform, "Snake");
  EXPECT_EQ(parent.layer, snake);
  EXPECT_EQ(child.layer, 0) << "children keep their layer";
  // An unknown name is answered with -1 by the lookup but throws when a layer is to be set, so -1
  // never ends up on an object.
  EXPECT_THROW(Utils::SetLayer(parent.transform, "NoSuchLayer"), DataError);
}

TEST_F(UtilTest, MeshHelpersChangeOnlyObjectsWithAMeshFilter) {
  GameObject& target = GameObject::Create("Target");
  MeshFilter& filter = target.AddComponent<MeshFilter>();
  GameObject& bare = GameObject::Create("Bare");
  GameObject& donor = GameObject::Create("Donor");
  // Each step of this test uses a different mesh name, so a call that changed nothing would be
  // noticed.
  donor.AddComponent<MeshFilter>().mesh = "diamond";

  Utils::SetMeshObjMesh(target, "wallet");
  EXPECT_EQ(filter.mesh, "wallet");
  Utils::Ex(target, "sphere");
  EXPECT_EQ(filter.mesh, "sphere");
  Utils::SetMeshObjObj(target, donor);
  EXPECT_EQ(filter.mesh, "diamond");

  EXPECT_NO_THROW(Utils::SetMeshObjMesh(bare, "wallet")) << "no filter: nothing happens";
  EXPECT_EQ(bare.GetComponent<MeshFilter>(), nullptr);
  // The two sides differ: a target without a filter is left alone, but a donor without one is an
  // error, as there is no mesh to take.
  EXPECT_THROW(Utils::SetMeshObjObj(target, bare), MissingReferenceError) << "a donor needs a mesh filter";
}

TEST_F(UtilTest, DrawLineSpreadsCeilWidthLinesAcrossTheLineOfSight) {
  GameObject& cam = At({0, 0, -10}, "Camera");
  // The several-line case depends on this tag, as it needs the main camera's position to know
  // which way to spread.
  cam.tag = "MainCamera";
  cam.AddComponent<Camera>();
  const Vector3 p1{0, 0, 0}, p2{0, 5, 0};
  // d = +y, c = -z: cross(d, c) = -x.
  const Vector3 across{-1, 0, 0};
  struct Case {
    float width;
    // The number of lines is the width rounded up, and the outer ones lie half the width to each
    // side. Width 3 gives -1.5, 0 and 1.5; width 2 gives -1 and 1. A single line stays on the line
    // itself, and zero or negative widths draw nothing.
    std::vector<float> offsets;  // multiples of `across`
  } cases[] = {
      {0.4f, {0}}, {1, {0}}, {3, {-1.5f, 0, 1.5f}}, {2, {-1, 1}}, {0, {}}, {-2, {}},
  };
  for (const Case& c : cases) {
    Debug::ClearCapture();
    // Only lines added after this count are compared, so those of earlier cases do not matter.
    const std::size_t before = Debug::DebugLines().size();
    Utils::DrawLine(p1, p2, c.width);
    const auto& lines = Debug::DebugLines();
    ASSERT_EQ(lines.size() - before, c.offsets.size()) << "width " << c.width;
    for (std::size_t i = 0; i < c.offsets.size(); ++i) {
      const auto& line = lines[before + i];
      EXPECT_TRUE(Math::ApproximatelyEqual(line.from, p1 + across * c.offsets[i])) << "width " << c.width << " line " << i;
      EXPECT_TRUE(Math::ApproximatelyEqual(line.to, p2 + across * c.offsets[i])) << "width " << c.width << " line " << i;
    }
  }
}

TEST_F(UtilTest, DrawLineOfSeveralLinesNeedsAMainCamera) {
  const std::size_t before = Debug::DebugLines().size();
  // This test creates no camera, so the spread has no line of sight to work from and nothing is
  // drawn.
  Utils::DrawLine({0, 0, 0}, {1, 0, 0}, 3);
  EXPECT_EQ(Debug::DebugLines().size(), before);
  Utils::DrawLine({0, 0, 0}, {1, 0, 0}, 1);
  EXPECT_EQ(Debug::DebugLines().size(), before + 1) << "one line needs no camera";
}

TEST_F(UtilTest, EnumNamesParseCaseSensitivelyWithAnOptionalDefault) {
  EXPECT_EQ(REnum::Parse<Utils::Scenes>("Game"), Utils::Scenes::Game);
  EXPECT_EQ(REnum::Parse<Utils::Scenes>("StartMenuScene"), Utils::Scenes::StartMenuScene);
  EXPECT_EQ(REnum::Parse<Utils::Tags>("VFXcollector"), Utils::Tags::VFXcollector);
  EXPECT_EQ(REnum::Parse<Utils::Layers>("Table"), Utils::Layers::Table);
  EXPECT_THROW(REnum::Parse<Utils::Scenes>("game"), std::invalid_argument);
  // With a default given, a name that does not match returns the default where the call above
  // throws.
  EXPECT_EQ(REnum::Parse<Utils::Scenes>("game", Utils::Scenes::StartMenuScene), Utils::Scenes::StartMenuScene);
  EXPECT_EQ(REnum::Parse<Utils::Scenes>("", Utils::Scenes::Game), Utils::Scenes::Game);
  EXPECT_EQ(REnum::Name(Utils::Scenes::StartMenuScene), "StartMenuScene") << "the scene name the buttons load";
  EXPECT_EQ(REnum::Name(Utils::Tags::VFXcollector), "VFXcollector");
  // The number is checked as well as the name, so reordering the enum shows up here.
  EXPECT_EQ(static_cast<int>(Utils::Scenes::Game), 1);
}

TEST_F(UtilTest, RandomEnumValueDrawsEveryDeclaredValueAndNothingElse) {
  std::set<Utils::Scenes> seen;
  for (int i = 0; i < 200; ++i) {
    const auto v = Utils::GetRandomEnumValue<Utils::Scenes>();
    ASSERT_TRUE(v == Utils::Scenes::StartMenuScene || v == Utils::Scenes::Game);
    seen.insert(v);
  }
  // With two equally likely values, 200 draws would practically never miss one.
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(Utils::GetRandomEnumValue<Utils::Tags>(), Utils::Tags::VFXcollector);
}

TEST_F(UtilTest, RandomChoiceOfTwoAndOfTwoRanges) {
  int firsts = 0;
  for (int i = 0; i < 400; ++i) {
    const float v = Utils::GetRandomOfTwoFloats(-1.5f, 8.25f);
    // Exact comparison works because the function hands back one of its two arguments unchanged.
    ASSERT_TRUE(v == -1.5f || v == 8.25f) << v;
    firsts += v == -1.5f;
  }
  // A fair choice averages 200 of 400 with a spread of about 10, so the bounds are wide. They
  // catch a lopsided choice, not a slight bias.
  EXPECT_GT(firsts, 120);
  EXPECT_LT(firsts, 280);

  int low = 0;
  for (int i = 0; i < 400; ++i) {
    const float v = Utils::GetRandomNumberFromBoardes(1, 2, 10, 20);
    const bool inLow = v >= 1 && v <= 2;
    ASSERT_TRUE(inLow || (v >= 10 && v <= 20)) << v;
    low += inLow;
  }
  // The range is chosen first, with even odds, whatever its length. Weighted by length, the range
  // from 1 to 2 would get only about 36 of the 400 draws.
  EXPECT_GT(low, 120);
  EXPECT_LT(low, 280);
}

TEST_F(UtilTest, PrintListAndArrayLogTheJoinedElements) {
  Debug::ClearCapture();
  Utils::PrintList(std::vector<int>{1, 2, 3}, ", ");
  Utils::PrintArray(std::array<std::string, 2>{"gold", "level"}, "|");
  Utils::PrintList(std::vector<int>{}, ", ");
  // An empty list still logs one empty line. The capture is cleared at the start because the whole
  // log is compared.
  EXPECT_EQ(Debug::Captured(), (std::vector<std::string>{"1, 2, 3", "gold|level", ""}));
}

// Records what FrameDelay measured and when its wait ended.
class FrameDelayProbe : public Component {
 public:
  // Starts at -1 so that a probe that never ran differs from one that measured 0 during a pause.
  int measured = -1;
  bool done = false;
  bool started = false;
  // Measures in the first update only. Without the guard, later frames would overwrite the value
  // and start further waits.
  void Update() override {
    if (started) return;
    started = true;
    measured = Utils::FrameDelayMilliseconds();
    StartRoutine(Wait());
  }
  Routine Wait() {
    co_await Utils::FrameDelay();
    done = true;
  }
};

TEST_F(UtilTest, FrameDelayWaitsTheScaledFrameTimeInWholeMilliseconds) {
  struct Case {
    float frame;
    float timeScale;
    int expectedMs;
  } cases[] = {{0.0167f, 1, 16}, {1.0f / 60, 1, 16}, {0.016f, 1, 16}, {0.05f, 0.5f, 25}, {0.0167f, 0, 0},
                 // frame times a float stores just below their whole milliseconds
                 {0.02f, 1, 20}, {0.03f, 1, 30}, {0.04f, 0.5f, 20}, {0.0199f, 1, 19}};
  // Milliseconds are cut, not rounded: 16.7 gives 16 and 19.9 gives 19, while 0.05 s at half speed
  // gives 25. A new probe is needed per case because each one measures only once.
  for (const Case& c : cases) {
    Time::SetTimeScale(c.timeScale);
    auto& probe = GameObject::Create("Probe").AddComponent<FrameDelayProbe>();
    engine.Frame(c.frame);
    EXPECT_EQ(probe.measured, c.expectedMs) << "frame " << c.frame << " scale " << c.timeScale;
    Destroy(probe.gameObject);
    engine.Frame(c.frame);
  }
  Time::SetTimeScale(1);

  // The wait itself runs on real time: 16 ms are not over after one 10 ms frame.
  auto& probe = GameObject::Create("Probe").AddComponent<FrameDelayProbe>();
  engine.Frame(0.0167f);
  // Fixes the length of the wait that the next two frames are measured against: 10 ms is too short
  // for it and 20 ms is enough.
  ASSERT_EQ(probe.measured, 16);
  Time::SetTimeScale(0);  // paused: a real-time wait still ends
  engine.Frame(0.010f);
  EXPECT_FALSE(probe.done);
  engine.Frame(0.010f);
  EXPECT_TRUE(probe.done);
  Time::SetTimeScale(1);
}

TEST_F(UtilTest, MoveToDynamicChasesAMovingTargetAndEndsOnIt) {
  GameObject& source = At({0, 0, 0}, "Source");
  GameObject& target = At({10, 0, 0}, "Target");
  Tween tween = Utils::MoveToDynamic(source.transform, target.transform, 1.0f);
  EXPECT_TRUE(tween.IsActive());

  // 25 steps of 0.02 s are 0.5 s of the one-second move.
  for (int i = 0; i < 25; ++i) engine.Frame(kStep);  // half way
  const float p = Tweens::Ease(0.5f);
  EXPECT_NEAR(source.transform.Position().x, 10 * p, 0.05f) << "eased progress toward the target";

  target.transform.SetPosition({10, 0, 20});  // the target moves away: the chase follows it
  engine.Frame(kStep);
  // After a single frame the source has covered over a quarter of the new distance in z. The move
  // keeps its progress and aims at the target's present position instead of starting again.
  EXPECT_GT(source.transform.Position().z, 5.0f);
  // Together with the 26 frames before, this makes 1.32 s, safely past the end of the move.
  for (int i = 0; i < 40; ++i) engine.Frame(kStep);
  EXPECT_FALSE(tween.IsActive());
  EXPECT_TRUE(Math::ApproximatelyEqual(source.transform.Position(), Vector3(10, 0, 20)));
}

TEST_F(UtilTest, MoveToDynamicSurvivesEitherEndBeingDestroyed) {
  GameObject& source = At({0, 0, 0}, "Source");
  GameObject& target = At({10, 0, 0}, "Target");
  Tween dies = Utils::MoveToDynamic(source.transform, target.transform, 1.0f);
  Destroy(source);
  engine.Frame(kStep);
  engine.Frame(kStep);
  EXPECT_FALSE(dies.IsActive()) << "the tween dies with its source";

  GameObject& chaser = At({0, 0, 0}, "Chaser");
  GameObject& quarry = At({4, 0, 0}, "Quarry");
  Utils::MoveToDynamic(chaser.transform, quarry.transform, 1.0f);
  // The chase is 0.2 s into its second when the target goes, so it still has distance to cover.
  for (int i = 0; i < 10; ++i) engine.Frame(kStep);
  Destroy(quarry);
  engine.Frame(kStep);
  // Taken after the frame in which the target is destroyed, so movement in that frame does not
  // count.
  const Vector3 stopped = chaser.transform.Position();
  // One more second is longer than the 0.8 s left, so a chase that went on would show up as a
  // changed position.
  for (int i = 0; i < 50; ++i) engine.Frame(kStep);
  EXPECT_TRUE(Math::ApproximatelyEqual(chaser.transform.Position(), stopped)) << "a gone target leaves the source put";
}
