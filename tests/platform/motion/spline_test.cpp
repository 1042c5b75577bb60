// Splines: the curve through its points, arc length in world units, and the follower's
// place, facing and speed along straight and curved roads.
#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/motion/Spline.h"
#include "platform/core/Time.h"

#include "TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>
#include <stdexcept>

namespace {

// Builds roads from point lists and riders that follow them, then checks where both end up. The
// first tests query the spline directly: length, sampling by percent, projection and the revision
// that tells of a change. The later ones give a rider a spline, run a fixed number of 0.05 s
// frames and compare its position with speed times elapsed time. Expected places are therefore
// worked out by hand from the frame count, so changing this constant shifts most of them.
constexpr float kFrame = 0.05f;
constexpr float kPi = 3.14159265358979f;

// Each test gets a fresh fixture and with it a fresh engine. The helpers return references to
// components on objects they create, so a test must not use such a reference after destroying the
// component.
class Splines : public ::testing::Test {
 protected:
  Engine engine{StrictEngineConfig()};

  // The points are local to the road's object, so `at` and `yaw` move the whole curve. They are
  // assigned after the component is added, so the spline has to pick them up from the public
  // field.
  SplineComputer& Road(std::vector<Vector3> points, Vector3 at = {0, 0, 0}, float yaw = 0) {
    GameObject& o = GameObject::Create("road");
    o.transform.SetPosition(at);
    o.transform.SetRotation(Math::Euler({0, yaw, 0}));
    auto& s = o.AddComponent<SplineComputer>();
    s.points = std::move(points);
    return s;
  }
  /// Points on a circle of `radius` around the origin in the ground plane, anticlockwise
  /// seen from above, starting at +x.
  static std::vector<Vector3> Circle(float radius, int count, float turns = 1) {
    std::vector<Vector3> pts;
    // Runs to `count` inclusive, giving count + 1 points, so both ends of the arc are present.
    // With one full turn the last point falls back on the first, up to rounding.
    for (int i = 0; i <= count; ++i) {
      float a = turns * 2 * kPi * static_cast<float>(i) / static_cast<float>(count);
      pts.push_back({radius * std::cos(a), 0, radius * std::sin(a)});
    }
    return pts;
  }
  // The rider has no spline yet. Its position matters even so, because the ride later starts at
  // the point of the curve nearest to it.
  SplineFollower& Rider(Vector3 at, float speed, Vector2 offset = {0, 0}) {
    GameObject& o = GameObject::Create("rider");
    o.transform.SetPosition(at);
    auto& f = o.AddComponent<SplineFollower>();
    f.followSpeed = speed;
    f.motionOffset = offset;
    return f;
  }
};

TEST_F(Splines, AStraightRoadHasItsLengthAndAxes) {
  SplineComputer& s = Road({{0, 0, 0}, {0, 0, 4}, {0, 0, 10}});
  EXPECT_NEAR(s.Length(), 10, 1e-4);
  // Percent measures distance, not point index: 0.3 of 10 units is z = 3, although the middle
  // point sits at z = 4.
  SplineComputer::Sample at = s.Evaluate(0.3);
  EXPECT_LT(glm::length(at.position - Vector3(0, 0, 3)), 1e-3f) << Math::ToString(at.position);
  EXPECT_TRUE(Math::ApproximatelyEqual(at.forward, {0, 0, 1}));
  EXPECT_TRUE(Math::ApproximatelyEqual(at.right, {1, 0, 0}));
  EXPECT_TRUE(Math::ApproximatelyEqual(at.up, {0, 1, 0}));
  // Travel turns a distance into a percent: 0.3 + 2 / 10 = 0.5. Overshooting the end, as in the
  // next line, gives exactly 1.
  EXPECT_NEAR(s.Travel(0.3, 2), 0.5, 1e-6);
  EXPECT_EQ(s.Travel(0.9, 50), 1.0);
}

TEST_F(Splines, TheRevisionHoldsUntilThePointsOrTheObjectChange) {
  // Each entry changes one input of the world-space curve. A new road is built per entry, so one
  // change cannot hide behind another.
  struct Change {
    const char* what;
    void (*make)(SplineComputer&);
  } changes[] = {
      {"a point", [](SplineComputer& c) { c.points[1].x += 0.5f; }},
      {"a point added", [](SplineComputer& c) { c.points.push_back({0, 0, 12}); }},
      {"the position", [](SplineComputer& c) { c.transform.SetPosition({0, 0, 1}); }},
      {"the turn", [](SplineComputer& c) { c.transform.SetRotation(Math::Euler({0, 30, 0})); }},
      {"the scale", [](SplineComputer& c) { c.transform.SetLocalScale({2, 1, 1}); }},
      {"the parent", [](SplineComputer& c) {
         // Only the parent is away from the origin. The road keeps its local position and still
         // moves in the world, so the revision has to reflect the hierarchy and not just the
         // object's own values.
         GameObject& parent = GameObject::Create("parent");
         parent.transform.SetPosition({3, 0, 0});
         c.transform.SetParent(&parent.transform, false);
       }},
  };
  std::vector<std::uint64_t> seen;
  for (const Change& change : changes) {
    SplineComputer& s = Road({{0, 0, 0}, {0, 0, 4}, {0, 0, 10}});
    const std::uint64_t before = s.Revision();
    // Sampling may build cached data, but reading must not count as a change.
    s.Evaluate(0.5);
    EXPECT_EQ(s.Revision(), before) << "unchanged, before " << change.what;
    change.make(s);
    // Asked straight after the change with no Evaluate in between, so Revision has to notice the
    // edit by itself.
    const std::uint64_t after = s.Revision();
    EXPECT_NE(after, before) << change.what;
    EXPECT_EQ(s.Revision(), after) << "unchanged, after " << change.what;
    for (std::uint64_t r : seen) EXPECT_NE(r, before) << "no two splines share a revision";
    seen.push_back(before);
    seen.push_back(after);
  }
}

TEST_F(Splines, TheCurvePassesThroughEveryPoint) {
  SplineComputer& s = Road({{0, 0, 0}, {3, 0, 4}, {-2, 1, 9}, {5, 0, 12}, {5, 0, 13}});
  for (int i = 0; i < s.PointCount(); ++i) {
    Vector3 p = s.GetPointPosition(i);
    // Goes from point to percent and back to a position, so it exercises Project and Evaluate
    // together. The points are unevenly spaced, which rules out a simple index / count mapping.
    Vector3 onCurve = s.Evaluate(s.Project(p)).position;
    EXPECT_LT(glm::length(onCurve - p), 1e-3f) << "point " << i;
  }
  EXPECT_LT(glm::length(s.Evaluate(0).position - Vector3(0, 0, 0)), 1e-5f);
  EXPECT_LT(glm::length(s.Evaluate(1).position - Vector3(5, 0, 13)), 1e-5f);
}

TEST_F(Splines, PointsAreLocalAndTheCurveFollowsItsObject) {
  SplineComputer& s = Road({{0, 0, 0}, {0, 0, 10}}, {5, 0, 0}, 90);
  // A yaw of 90 degrees turns local +z into world +x: 5 + 10 = 15.
  EXPECT_TRUE(Math::ApproximatelyEqual(s.GetPointPosition(1), {15, 0, 0}));
  s.SetPointPosition(1, {5, 0, 20});
  // The setter takes a world position and stores a local one. World (5, 0, 20) is 20 along z from
  // the object, and undoing the yaw makes that -20 along local x.
  EXPECT_TRUE(Math::ApproximatelyEqual(s.points[1], {-20, 0, 0}));
  EXPECT_NEAR(s.Length(), 20, 1e-3);
  s.transform.SetPosition({0, 3, 0});  // the table is rebuilt for the moved object
  EXPECT_TRUE(Math::ApproximatelyEqual(s.Evaluate(0).position, {0, 3, 0}));
  EXPECT_THROW(s.GetPointPosition(2), std::out_of_range);
  EXPECT_THROW(s.SetPointPosition(-1, {}), std::out_of_range);
}

TEST_F(Splines, AFollowerStartsAtTheNearestPointAndRidesWithItsOffset) {
  SplineComputer& s = Road({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}});
  SplineFollower& f = Rider({0.4f, 0, 2}, 5, {1, 0.5f});
  f.SetSpline(&s);
  // The nearest point is z = 2 on a road of 20, hence 0.1. The 0.4 sideways is not kept; the
  // ride's sideways place comes from motionOffset alone.
  EXPECT_NEAR(f.Percent(), 0.1, 1e-4);
  engine.RunFrames(20, kFrame);  // one second: 5 units on from z = 2
  EXPECT_LT(glm::length(f.transform.Position() - Vector3(1, 0.5f, 7)), 1e-3f);
  EXPECT_TRUE(Math::ApproximatelyEqual(f.transform.Forward(), {0, 0, 1}));
  Time::SetTimeScale(0);
  engine.RunFrames(10, kFrame);
  EXPECT_LT(glm::length(f.transform.Position() - Vector3(1, 0.5f, 7)), 1e-3f) << "scaled time";
}

TEST_F(Splines, AFollowerFacesAlongACurveAndKeepsItsSpeed) {
  constexpr float kRadius = 10;
  SplineComputer& s = Road(Circle(kRadius, 24, 0.5f));  // a half circle, 31.4 units
  // The curve only approximates the arc between its 25 points, so the length may differ by 2
  // percent, about 0.63 units.
  EXPECT_NEAR(s.Length(), kPi * kRadius, 0.02 * kPi * kRadius);
  SplineFollower& f = Rider({kRadius, 0, 0}, 4);
  f.SetSpline(&s);
  Vector3 last = f.transform.Position();
  double travelled = 0;
  for (int i = 0; i < 100; ++i) {  // five seconds: 20 units, still on the curve
    engine.Frame(kFrame);
    Vector3 p = f.transform.Position();
    // Adds up straight steps between frames. At 0.2 units a step on a radius of 10 the loss
    // against the true arc is far below the tolerance.
    travelled += glm::length(p - last);
    last = p;
    EXPECT_NEAR(glm::length(p), kRadius, 0.05f) << "stays on the circle";
    Vector3 tangent = glm::normalize(Vector3(-p.z, 0, p.x));  // anticlockwise
    EXPECT_GT(glm::dot(f.transform.Forward(), tangent), 0.999f) << "faces along the curve";
  }
  EXPECT_NEAR(travelled / 5.0, 4.0, 0.04) << "world units per second";
}

TEST_F(Splines, AParkedFollowerRidesOnceGivenASpline) {
  SplineComputer& s = Road({{0, 0, 0}, {0, 0, 30}});
  SplineFollower& f = Rider({0, 0, 1}, 10);
  f.follow = false;  // as the level scenes park the snake's follower
  engine.RunFrames(3, kFrame);
  EXPECT_EQ(f.transform.Position(), Vector3(0, 0, 1));
  // SetSpline switches follow back on: two frames at 10 units a second carry the rider from z = 1
  // to z = 2.
  f.SetSpline(&s);
  engine.RunFrames(2, kFrame);
  EXPECT_LT(glm::length(f.transform.Position() - Vector3(0, 0, 2)), 1e-3f);
  f.follow = false;
  engine.RunFrames(2, kFrame);
  EXPECT_LT(glm::length(f.transform.Position() - Vector3(0, 0, 2)), 1e-3f) << "stands while follow is off";
}

TEST_F(Splines, AFollowerStopsAtTheEnd) {
  SplineComputer& s = Road({{0, 0, 0}, {0, 0, 3}});
  SplineFollower& f = Rider({0, 0, 0}, 10);
  f.SetSpline(&s);
  // Enough frames for 10 units on a road of 3, so the rider must be held at the end and not run
  // past it.
  engine.RunFrames(20, kFrame);
  EXPECT_TRUE(f.ReachedEnd());
  EXPECT_TRUE(Math::ApproximatelyEqual(f.transform.Position(), {0, 0, 3}));
}

TEST_F(Splines, RemovingTheFollowerStopsTheMotion) {
  SplineComputer& s = Road({{0, 0, 0}, {0, 0, 30}});
  SplineFollower& f = Rider({0, 0, 0}, 10);
  // Taken before the component is destroyed, since `f` must not be used afterwards while the
  // object and its transform live on.
  Transform& rider = f.transform;
  f.SetSpline(&s);
  engine.RunFrames(5, kFrame);
  Destroy(f);
  // One frame passes before the place is recorded, so the test does not depend on whether removal
  // takes effect at once. Some 2.5 of 30 units are covered by then, so the end of the road cannot
  // be what stops the rider.
  engine.RunFrames(1, kFrame);
  const Vector3 stopped = rider.Position();
  engine.RunFrames(10, kFrame);
  EXPECT_EQ(rider.Position(), stopped);
}

TEST_F(Splines, AFollowerWithoutASplineStaysAndOneSetInTheFileStartsNearest) {
  SplineFollower& idle = Rider({1, 2, 3}, 10);
  engine.RunFrames(5, kFrame);
  EXPECT_EQ(idle.transform.Position(), Vector3(1, 2, 3));

  SplineComputer& s = Road({{0, 0, 0}, {0, 0, 30}});
  // Bypasses SetSpline, so the follower has to find its start on its own in the next frame:
  // nearest z = 3, plus 10 * 0.05 = 3.5.
  idle.spline = &s;  // as a scene file would set it
  engine.RunFrames(1, kFrame);
  EXPECT_LT(glm::length(idle.transform.Position() - Vector3(0, 0, 3.5f)), 1e-3f);
}

TEST_F(Splines, AJoinTimeGlidesOntoTheCurveInsteadOfJumping) {
  // The snake crosses the road's entry off the centre line, facing sideways.
  SplineComputer& s = Road({{0, 0, 0}, {0, 0, 100}});
  SplineFollower& f = Rider({4, 0, 10}, 5);
  f.transform.SetRotation(Math::Euler({0, 90, 0}));
  f.joinTime = 0.5f;
  f.SetSpline(&s);
  // With t = 0.05 / 0.5 = 0.1, smoothstep gives 3 * 0.01 - 2 * 0.001 = 0.028, which leaves 0.972
  // of the 4 units.
  engine.RunFrames(1, kFrame);  // 10% of the glide: smoothstep leaves 97.2% of the gap
  EXPECT_NEAR(f.transform.Position().x, 4 * 0.972f, 1e-3f);
  EXPECT_NEAR(f.transform.Position().z, 10.25f, 1e-3f) << "it already rides along the curve";
  EXPECT_GT(f.transform.Forward().x, 0.9f) << "still facing about where it faced";
  engine.RunFrames(4, kFrame);  // half way: half the gap
  EXPECT_NEAR(f.transform.Position().x, 2.0f, 1e-3f);
  engine.RunFrames(5, kFrame);
  EXPECT_NEAR(f.transform.Position().x, 0.0f, 1e-4f);
  EXPECT_TRUE(Math::ApproximatelyEqual(f.transform.Forward(), {0, 0, 1}));
  // The glide costs no progress: ten frames at 5 units a second add 2.5 to the starting z of 10.
  EXPECT_NEAR(f.transform.Position().z, 12.5f, 5e-3f);

  SplineFollower& jumper = Rider({4, 0, 10}, 5);
  jumper.SetSpline(&s);  // no join time: straight onto the curve
  engine.RunFrames(1, kFrame);
  EXPECT_NEAR(jumper.transform.Position().x, 0.0f, 1e-4f);
}

TEST_F(Splines, ARideUnderWayTakesPointsMovedUnderIt) {
  // As a road bent a frame after the level starts: the rider is already on it.
  SplineComputer& s = Road({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}});
  SplineFollower& f = Rider({0, 0, 0}, 10);
  f.SetSpline(&s);
  engine.RunFrames(1, kFrame);
  // Shifts the far half sideways while the rider is only 0.5 units along, so the bend still lies
  // ahead of it.
  for (int i : {2, 3}) s.SetPointPosition(i, s.GetPointPosition(i) + Vector3{6, 0, 0});
  // Covers up to 40 units, more than the bent road's length of roughly 32, so the end is reached
  // despite the detour.
  engine.RunFrames(80, kFrame);
  EXPECT_TRUE(f.ReachedEnd());
  EXPECT_TRUE(Math::ApproximatelyEqual(f.transform.Position(), {6, 0, 30})) << Math::ToString(f.transform.Position());
}

}  // namespace
