// Free steering: standing until the first touch, then constant speed along the facing,
// which snaps to the joystick's direction.
#include "snake/SnakeTestBed.h"

#include <gtest/gtest.h>

namespace {

using testbed::Bed;

TEST(HeadSnakeMovement, StandsStillUntilTheFirstTouch) {
  Bed bed;
  // The stick is pushed before any touch, so a second without movement shows that deflection alone
  // does not start the run.
  bed.Stick({1, 0});
  bed.Seconds(1.0f);
  EXPECT_TRUE(Math::ApproximatelyEqual(bed.root->transform.Position(), Vector3{0, 0, 0}));
  EXPECT_FALSE(bed.root->GetComponent<HeadSnakeMovement>()->IsRunning());
  bed.Touch();
  EXPECT_TRUE(bed.root->GetComponent<HeadSnakeMovement>()->IsRunning());
  bed.Seconds(0.5f);
  EXPECT_GT(bed.root->transform.Position().x, 1.0f);
}

TEST(HeadSnakeMovement, OnlyTheStickDirectionCountsNotHowFarItIsPushed) {
  struct Case {
    Vector2 stick;
    float amount;
    Vector3 facing;
  };
  // A weaker push must cover the same distance as a full one. The diagonal facing has 0.7071 on
  // each axis, a vector of length 1, so running diagonally is no faster either.
  const Case cases[] = {{{1, 0}, 1.0f, {1, 0, 0}}, {{1, 0}, 0.5f, {1, 0, 0}}, {{0, -1}, 0.3f, {0, 0, -1}},
                        {{-1, 1}, 1.0f, {-0.70710678f, 0, 0.70710678f}}};
  for (const Case& c : cases) {
    Bed bed;
    bed.Touch();
    bed.Stick(c.stick, c.amount);
    // A step moves along the facing set by the step before it, so the distance is measured only
    // once this step has turned the snake.
    bed.Step();  // turn
    const Vector3 start = bed.root->transform.Position();
    bed.Step(50);  // one second
    const Vector3 moved = bed.root->transform.Position() - start;
    const float speed = bed.root->GetComponent<HeadSnakeMovement>()->Speed();
    EXPECT_NEAR(glm::length(moved), speed, 1e-3f) << "stick " << c.stick.x << "," << c.stick.y << " x" << c.amount;
    EXPECT_NEAR(glm::dot(glm::normalize(moved), c.facing), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(bed.root->transform.Forward(), c.facing), 1.0f, 1e-4f);
  }
}

TEST(HeadSnakeMovement, AReleasedStickKeepsTheLastFacing) {
  Bed bed;
  bed.Touch();
  bed.Stick({-1, 0});
  // These steps let the snake face -x before the stick is released.
  bed.Step(3);
  bed.joystick->EndDrag();
  const Vector3 start = bed.root->transform.Position();
  bed.Step(25);
  const Vector3 moved = bed.root->transform.Position() - start;
  // 25 steps are half a second, and at 5 units per second that makes 2.5 along the old facing.
  EXPECT_NEAR(moved.x, -2.5f, 1e-3f);
  EXPECT_NEAR(moved.z, 0.0f, 1e-4f);
}

TEST(HeadSnakeMovement, AnEndedGameNeitherMovesNorTurnsNorRestarts) {
  {
    Bed bed;
    bed.Touch();
    bed.Step(5);
    // The game ends in mid-run and the stick is pushed only afterwards, so any change in position
    // or rotation would come from steering that still listens.
    bed.monitor->SetIsGameEnded(true);
    const Vector3 pos = bed.root->transform.Position();
    const Quaternion rot = bed.root->transform.Rotation();
    bed.Stick({1, 0});
    bed.Step(20);
    EXPECT_TRUE(Math::ApproximatelyEqual(bed.root->transform.Position(), pos));
    EXPECT_NEAR(std::abs(glm::dot(bed.root->transform.Rotation(), rot)), 1.0f, 1e-5f);
  }
  {
    Bed bed;
    // Here the game is over before the first touch, which must then not start the run.
    bed.monitor->SetIsGameEnded(true);
    bed.Touch();
    bed.Step(20);
    EXPECT_FALSE(bed.root->GetComponent<HeadSnakeMovement>()->IsRunning());
    EXPECT_TRUE(Math::ApproximatelyEqual(bed.root->transform.Position(), Vector3{0, 0, 0}));
  }
}

TEST(HeadSnakeMovement, DisablingStopsTheBody) {
  Bed bed;
  bed.Touch();
  auto* body = bed.root->GetComponent<Rigidbody>();
  // The velocity is set by hand and no step follows, so the body has to be stopped inside
  // SetEnabled(false) itself, not in a later frame.
  body->velocity = {3, 0, 0};
  bed.root->GetComponent<HeadSnakeMovement>()->SetEnabled(false);
  EXPECT_TRUE(Math::ApproximatelyEqual(body->velocity, Vector3{0, 0, 0}));
}

}  // namespace
