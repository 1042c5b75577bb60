// The camera rig on the food stage: smoothed trailing, and the pull-back and pitch at
// listed head digits.
#include "snake/SnakeTestBed.h"

#include <gtest/gtest.h>

namespace {

using testbed::Bed;
using Row = CameraController::DigitYscaleFactor;

// The table is taken by value and moved into the options, so a caller can pass a braced list of
// rows. Steering is off because these tests place the root themselves with SetPosition and watch
// only how the rig responds.
Bed::Options WithTable(std::vector<Row> table, int carried = 2) {
  Bed::Options o;
  o.cameraTable = std::move(table);
  o.carriedDigit = carried;
  o.withSteering = false;
  return o;
}

TEST(CameraController, MeasuresItsOffsetsBeforeTheFirstFrame) {
  // No step runs before the check, so the offsets must already be measured while the bed is being
  // built.
  Bed bed(WithTable({}));
  EXPECT_TRUE(Math::ApproximatelyEqual(bed.rig->Offsets(), Vector3{0, -10, 8}));
}

TEST(CameraController, ClosesEightPercentOfTheGapPerStep) {
  Bed bed(WithTable({}));
  const Vector3 start = bed.rig->transform.Position();
  bed.root->transform.SetPosition({10, 0, 0});
  bed.Step();
  // The root jumps 10 along x, and 8% of that gap is 0.8. The second step takes 8% of the 9.2
  // still left, 0.736, which makes 1.536 in all: the rig slows as it nears instead of moving at a
  // fixed speed.
  EXPECT_NEAR(bed.rig->transform.Position().x - start.x, 0.8f, 1e-4f);
  bed.Step();
  EXPECT_NEAR(bed.rig->transform.Position().x - start.x, 0.8f + 9.2f * 0.08f, 1e-4f);
}

TEST(CameraController, ListedDigitsPullBackAndPitchDown) {
  struct Case {
    std::vector<Row> table;
    std::vector<int> digits;
    float factor;
    float pitch;
  };
  // Each matching digit multiplies the pull-back and adds 1.5 degrees of pitch. Three rows of 1.2
  // give 1.2 * 1.2 * 1.2 = 1.728 and 4.5 degrees. In the last case digit 4 is listed twice, and
  // using both rows would give a factor of 4.5 instead of 1.5.
  const Case cases[] = {
      {{{4, 1.2f}, {8, 1.2f}, {16, 1.2f}}, {4, 8, 16}, 1.728f, 4.5f},
      {{{4, 1.2f}}, {8, 16}, 1.0f, 0.0f},              // unlisted digits change nothing
      {{{4, 1.5f}, {4, 3.0f}}, {4}, 1.5f, 1.5f},       // only the first entry of a digit
  };
  for (const Case& c : cases) {
    Bed bed(WithTable(c.table));
    // The bed carries a 2, which no table here lists, so these baselines hold no pull-back yet.
    const Vector3 before = bed.rig->Offsets();
    const float pitch = bed.rig->transform.EulerAngles().x;
    for (int d : c.digits) bed.rig->ChangeCameraOffsets(d);
    const Vector3 after = bed.rig->Offsets();
    EXPECT_NEAR(after.x, before.x, 1e-5f);
    EXPECT_NEAR(after.y, before.y * c.factor, 1e-4f);
    EXPECT_NEAR(after.z, before.z * c.factor, 1e-4f);
    EXPECT_NEAR(bed.rig->transform.EulerAngles().x - pitch, c.pitch, 1e-3f);
  }
}

TEST(CameraController, TheCarriedDigitsPullBackIsKept) {
  // ChangeCameraOffsets is not called here: the row for 16 has to be applied during set-up. The
  // measured -10 and 8 become -12.5 and 10, and the pitch includes one step of 1.5 degrees.
  Bed bed(WithTable({{16, 1.25f}}, 16));
  EXPECT_NEAR(bed.rig->Offsets().y, -12.5f, 1e-4f);
  EXPECT_NEAR(bed.rig->Offsets().z, 10.0f, 1e-4f);
  EXPECT_NEAR(bed.rig->transform.EulerAngles().x, 51.5f, 1e-3f);
}

TEST(CameraController, OnTheRoadItRidesAsTheSnakesChild) {
  Bed bed(WithTable({}));
  bed.rig->OnEnterRoad();
  bed.Seconds(1.2f);
  EXPECT_FALSE(bed.rig->NeedToFallowPlayer());
  EXPECT_EQ(bed.rig->transform.Parent(), &bed.root->transform);
  EXPECT_TRUE(Math::ApproximatelyEqual(bed.rig->transform.LocalPosition(), Vector3{0, 17.1f, -11.5f}));
  bed.root->transform.SetPosition({0, 0, 5});
  // Read after the root has moved, so the ten steps that follow would expose a rig that still
  // trails on its own. The world z is then the root's 5 plus the local -11.5, which is -6.5.
  const Vector3 local = bed.rig->transform.LocalPosition();
  bed.Step(10);
  EXPECT_TRUE(Math::ApproximatelyEqual(bed.rig->transform.LocalPosition(), local));
  EXPECT_NEAR(bed.rig->transform.Position().z, -6.5f, 1e-3f);
}

TEST(CameraController, GlidesToTheFinishViewAfterOneFrame) {
  Bed bed(WithTable({}));
  GameObject& above = GameObject::Create("CameraHelperOnPlayer");
  above.transform.SetPosition({3, 20, 40});
  above.transform.SetEulerAngles({70, 10, 0});
  // Parented first, so that the null parent after OnFinish proves a detach and not just the state
  // the rig began in.
  bed.rig->transform.SetParent(&bed.root->transform, true);
  const Vector3 start = bed.rig->transform.Position();
  bed.rig->OnFinish(nullptr, Ref<Transform>(above.transform), 0.75f);
  EXPECT_EQ(bed.rig->transform.Parent(), nullptr);
  EXPECT_FALSE(bed.rig->NeedToFallowPlayer());
  bed.Step();  // the glide starts in the routine step of this frame
  const float gap = glm::length(above.transform.Position() - start);
  // One step must shorten the gap, but by less than a fifth: the rig glides and does not jump to
  // the view.
  EXPECT_LT(glm::length(above.transform.Position() - bed.rig->transform.Position()), gap);
  EXPECT_GT(glm::length(above.transform.Position() - bed.rig->transform.Position()), gap * 0.8f);
  bed.Seconds(0.9f);
  EXPECT_TRUE(Math::ApproximatelyEqual(bed.rig->transform.Position(), above.transform.Position()));
  // A quaternion and its negative describe the same rotation, so the absolute value of the dot
  // product is compared with 1.
  EXPECT_NEAR(std::abs(glm::dot(bed.rig->transform.Rotation(), above.transform.Rotation())), 1.0f, 1e-4f);
  bed.root->transform.SetPosition({0, 0, 10});  // no longer followed
  bed.Step(5);
  EXPECT_TRUE(Math::ApproximatelyEqual(bed.rig->transform.Position(), above.transform.Position()));
}

TEST(CameraController, TurnsToTheRobberThatReachedTheSnake) {
  Bed bed(WithTable({}));
  GameObject& robber = GameObject::Create("Robber");
  robber.transform.SetPosition({5, 0, 5});
  GameObject& view = GameObject::Create("DeathRobberCamera");
  view.transform.SetParent(&robber.transform, false);
  view.transform.SetLocalPosition({0, 4, -6});
  GameObject& finishView = GameObject::Create("CameraHelperOnPlayer");
  finishView.transform.SetPosition({0, 15, -5});
  bed.rig->OnFinish(nullptr, Ref<Transform>(finishView.transform), 0.75f);  // the finish comes first
  bed.Seconds(1.0f);
  bed.rig->OnDeathByRobber(Ref<Transform>(view.transform));
  // The rig becomes a child of the view's parent, the robber, and not of the view itself.
  EXPECT_EQ(bed.rig->transform.Parent(), &robber.transform);
  bed.Seconds(1.1f);
  EXPECT_TRUE(Math::ApproximatelyEqual(bed.rig->transform.Position(), view.transform.Position()));
}

}  // namespace
