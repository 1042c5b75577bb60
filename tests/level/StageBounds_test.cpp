// The stage's rim: the snake's root is held inside the stage however it is steered.
#include "level/StageBounds.h"
#include "snake/SnakeTestBed.h"

#include <gtest/gtest.h>

namespace {

using testbed::Bed;

TEST(StageBounds, TheSnakeSlidesAlongTheRimInsteadOfLeaving) {
  struct Case {
    Vector2 stick;
    Vector3 held;  // where the root ends up after running into the rim for a while
  };
  // The first running step still goes straight ahead (+z, 0.1): a step moves along the
  // facing that the step before it set.
  const Case cases[] = {{{1, 0}, {4, 0, 0.1f}}, {{-1, 0}, {-4, 0, 0.1f}}, {{0, -1}, {0, 0, -2}}, {{0, 1}, {0, 0, 6}}};
  for (const Case& c : cases) {
    Bed bed;
    auto& bounds = bed.root->AddComponent<StageBounds>();
    testbed::Set(bounds, "_min", Vector2{-4, -2});
    testbed::Set(bounds, "_max", Vector2{4, 6});
    bed.Stick(c.stick);
    bed.Touch();
    bed.Seconds(4.0f);
    const Vector3 p = bed.root->transform.Position();
    EXPECT_NEAR(p.x, c.held.x, 1e-4f) << "stick " << c.stick.x << "," << c.stick.y;
    EXPECT_NEAR(p.z, c.held.z, 1e-4f) << "stick " << c.stick.x << "," << c.stick.y;
  }
}

TEST(StageBounds, TheOpenGateLetsTheSnakeThroughAndTheRoadIsNotHeld) {
  Bed bed;
  auto& bounds = bed.root->AddComponent<StageBounds>();
  testbed::Set(bounds, "_min", Vector2{-4, -2});
  testbed::Set(bounds, "_max", Vector2{4, 6});
  testbed::SetRef(bounds, "_gate", *bed.gate);
  testbed::Set(bounds, "_maxZWithGateOpen", 9.0f);
  bed.Touch();
  bed.Seconds(3.0f);
  EXPECT_NEAR(bed.root->transform.Position().z, 6.0f, 1e-4f);  // the closed gate holds it
  bed.gate->OpenGate();
  bed.Seconds(3.0f);
  EXPECT_NEAR(bed.root->transform.Position().z, 9.0f, 1e-4f);
  // On the road free steering is off and something else carries the snake.
  bed.root->GetComponent<HeadSnakeMovement>()->SetEnabled(false);
  bed.root->transform.SetPosition({0, 0, 20});
  bed.Step(3);
  EXPECT_NEAR(bed.root->transform.Position().z, 20.0f, 1e-4f);
}

TEST(StageBounds, ImpossibleBoundsAreRefusedWhenLoaded) {
  Engine engine{StrictEngineConfig()};
  auto& bounds = GameObject::Create("Snake").AddComponent<StageBounds>();
  testbed::FieldSetter fine("_min", Vector2{-3, -3});
  EXPECT_NO_THROW(bounds.Fields(fine));
  testbed::FieldSetter crossed("_min", Vector2{11, 0});  // beyond the default _max of (10, 10)
  EXPECT_THROW(bounds.Fields(crossed), DataError);
}

}  // namespace
