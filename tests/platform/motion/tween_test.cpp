// Tweens through the engine's frame: shapes of punch and shake, shortest-way rotation,
// sequences and loops, kills, time scales, duration 0, destroyed targets, stale handles.
#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/motion/Tween.h"
#include "platform/ui/UI.h"

#include "TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>
#include <cmath>
#include <vector>

namespace {

// Drives tweens through whole engine frames and checks what they leave behind: positions, scales
// and values on the way, the exact end value, callback counts and which handles are still active.
// The fixture gives each test a fresh engine and one object to move; a test starts tweens, steps
// time in fixed frames and reads the target between them. Parameterised suites reuse that fixture
// for shakes and turns, while the owner test builds one engine per case. Callbacks capture locals
// by reference, so those locals must outlive the frames that run the tween. The engine is strict:
// an exception from a setter or callback comes out of the frame call that ran it.
constexpr float kFrame = 0.05f;

class Tweening : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so the engine stands before the cube is created,
  // and the cube before t is bound to its transform.
  Engine engine{StrictEngineConfig()};
  GameObject& cube = GameObject::Create("cube");
  Transform& t = cube.transform;

  void Frames(int n) { engine.RunFrames(n, kFrame); }
  /// Runs frames until `seconds` have passed, sampling `read` after each.
  template <class F> auto Sample(float seconds, F read) {
    std::vector<decltype(read())> out;
    // Rounds to the nearest frame count instead of truncating: 1.2 / 0.05 may come out just below
    // 24 in float, and a plain cast would then lose the last frame.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) {
      Frames(1);
      out.push_back(read());
    }
    return out;
  }
};

TEST(TweenEase, IsOutQuad) {
  EXPECT_FLOAT_EQ(Tweens::Ease(0), 0);
  EXPECT_FLOAT_EQ(Tweens::Ease(0.5f), 0.75f);
  EXPECT_FLOAT_EQ(Tweens::Ease(1), 1);
  // The curve t * (2 - t) would fall back to 0 at t = 2, so this input tells a clamped ease from
  // an unclamped one.
  EXPECT_FLOAT_EQ(Tweens::Ease(2), 1) << "clamped";
}

TEST_F(Tweening, MoveReachesItsEndAndCompletesOnce) {
  int completed = 0;
  Tween tw = Tweens::Move(t, {10, 0, 0}, 1.0f).OnComplete([&] { ++completed; });
  Frames(10);  // half the time, out-quad: three quarters of the way
  EXPECT_NEAR(t.Position().x, 7.5f, 1e-3f);
  EXPECT_NEAR(tw.Elapsed(), 0.5f, 1e-4f);
  // Brings the total to 21 frames, 1.05 s: one past the end, so a second completion would show up
  // in the count.
  Frames(11);
  EXPECT_EQ(t.Position(), Vector3(10, 0, 0));
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(tw.IsActive());
}

TEST_F(Tweening, PunchWithoutVibratoSwellsOnceAndReturns) {
  t.SetLocalScale({2, 2, 2});
  // Half of scale 2 is a punch of 1, hence the expected peak of 3. The two zeros are the vibrato
  // and the elasticity.
  Tweens::PunchScale(t, t.LocalScale() * 0.5f, 0.2f, 0, 0);
  std::vector<float> xs;
  // Finer 0.01 s steps catch the peak of a 0.2 s punch closely; 30 of them run to 0.3 s, so the
  // tail also shows the scale at rest.
  for (int i = 0; i < 30; ++i) {
    engine.Frame(0.01f);
    xs.push_back(t.LocalScale().x);
  }
  auto peak = std::max_element(xs.begin(), xs.end());
  EXPECT_NEAR(*peak, 3.0f, 0.02f) << "swells by the punch";
  // The range ends one past the peak so the peak itself is compared with the sample before it. The
  // falling half starts at the peak again, and equal neighbours pass both checks, so the resting
  // samples at the end do no harm.
  EXPECT_TRUE(std::is_sorted(xs.begin(), peak + 1)) << "rises without wobble";
  EXPECT_TRUE(std::is_sorted(peak, xs.end(), std::greater<>())) << "falls without wobble";
  EXPECT_GE(*std::min_element(xs.begin(), xs.end()), 2.0f) << "never swings past the start";
  EXPECT_EQ(t.LocalScale(), Vector3(2, 2, 2));
}

TEST_F(Tweening, PunchWithVibratoOscillatesAndEndsAtTheStart) {
  t.SetLocalScale({1, 1, 1});
  Tweens::PunchScale(t, {0.5f, 0.5f, 0.5f}, 1.0f, 10, 1);
  // Samples 0.2 s beyond the 1 s punch, so the exact comparison below reads the settled scale. The
  // start must come back exactly, not merely within a tolerance.
  auto xs = Sample(1.2f, [&] { return t.LocalScale().x; });
  EXPECT_LE(*std::max_element(xs.begin(), xs.end()), 1.5f + 1e-4f);
  EXPECT_LT(*std::min_element(xs.begin(), xs.end()), 0.9f) << "elasticity 1 swings back past the start";
  EXPECT_EQ(t.LocalScale(), Vector3(1, 1, 1));
}

struct ShakeCase {
  bool snapping;
  bool fadeOut;
  float randomness;
};

// Combines the fixture's engine and helpers with a ShakeCase parameter, so each case runs on its
// own engine.
class Shake : public Tweening, public ::testing::WithParamInterface<ShakeCase> {};

TEST_P(Shake, StaysWithinItsStrengthAndReturnsToTheStart) {
  const ShakeCase c = GetParam();
  auto& rect = GameObject::Create("label").AddComponent<RectTransform>();
  rect.anchoredPosition = {100, 200};
  Tweens::ShakeAnchorPos(rect, 1.0f, 30, 10, c.randomness, c.snapping, c.fadeOut);
  auto samples = Sample(1.1f, [&] { return rect.anchoredPosition; });
  float early = 0, late = 0;
  bool moved = false;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    float off = glm::length(samples[i] - Vector2(100, 200));
    // Snapping rounds each axis by up to 0.5, which can lengthen the offset by about 0.71 at
    // worst; the extra 1.0 covers that. Without snapping only a sliver for float rounding is
    // allowed.
    EXPECT_LE(off, 30 * 1.0001f + (c.snapping ? 1.0f : 0.0f)) << "sample " << i;
    if (c.snapping) {
      EXPECT_EQ(samples[i].x, std::round(samples[i].x));
      EXPECT_EQ(samples[i].y, std::round(samples[i].y));
    }
    // Guards against an empty pass: a shake that never moved the label would satisfy each bound
    // above.
    moved |= off > 5;
    // Compares the largest offset in two windows, samples 0 to 4 (0.05 to 0.25 s) and 14 to 18
    // (0.75 to 0.95 s), because a single sample may happen to lie near the start. Sample 19 is the
    // end at 1 s and is left out, since it is back at rest whether or not the shake fades.
    if (i < 5) early = std::max(early, off);
    if (i >= 14 && i < 19) late = std::max(late, off);
  }
  EXPECT_TRUE(moved);
  if (c.fadeOut) {
    EXPECT_LT(late, early) << "fades out";
  }
  EXPECT_EQ(rect.anchoredPosition, Vector2(100, 200));
}

// The cases cover fading with and without snapping, a shake that keeps its strength, and
// randomness of 0, 90 and 180.
INSTANTIATE_TEST_SUITE_P(Cases, Shake,
                         ::testing::Values(ShakeCase{false, true, 90}, ShakeCase{true, true, 90},
                                           ShakeCase{false, false, 180}, ShakeCase{false, true, 0}));

TEST_F(Tweening, ShakePositionEndsWhereItStarted) {
  t.SetLocalPosition({1, 2, 3});
  Tweens::ShakePosition(t, 0.5f, 1.0f);
  auto samples = Sample(0.6f, [&] { return glm::length(t.LocalPosition() - Vector3(1, 2, 3)); });
  // The lower bound proves that the shake moved the cube at all; the upper one holds it to its
  // strength of 1.
  EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 0.1f);
  EXPECT_LE(*std::max_element(samples.begin(), samples.end()), 1.0001f);
  EXPECT_EQ(t.LocalPosition(), Vector3(1, 2, 3));
}

struct TurnCase {
  float fromYaw, toYaw;
  float sweep;  // signed degrees the shortest way
};

class ShortestTurn : public Tweening, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(ShortestTurn, NeverGoesTheLongWay) {
  const TurnCase c = GetParam();
  t.SetRotation(Math::Euler({0, c.fromYaw, 0}));
  Tweens::Rotate(t, Vector3(0, c.toYaw, 0), 1.0f);
  auto yaws = Sample(1.0f, [&] {
    Vector3 f = t.Forward();
    // Yaw 0 faces along +z, so the yaw is the angle of x against z. atan2 answers within -180 to
    // 180, so a start of 350 reads as -10 and must be wrapped before it is compared.
    return glm::degrees(std::atan2(f.x, f.z));
  });
  const float from = c.fromYaw;
  for (float yaw : yaws) {
    // For a start of 350 and a reading of 0, the difference of -350 wraps to +10, a turn of 10
    // degrees forward. This is unambiguous because each sweep stays below 180 degrees.
    float d = std::remainder(yaw - from, 360.0f);  // signed turn so far
    // The product is negative only when the turn so far and the expected sweep have opposite
    // signs. The small tolerance lets through noise around zero near the start.
    EXPECT_GE(d * c.sweep, -1e-3f) << "turned the wrong way: " << yaw;
    EXPECT_LE(std::fabs(d), std::fabs(c.sweep) + 1e-3f) << "overshot: " << yaw;
  }
  EXPECT_NEAR(std::remainder(yaws.back() - c.toYaw, 360.0f), 0, 1e-3f);
}

// Plain subtraction would give -340 for 350 to 10 and +190 for 0 to 190; the shortest turns are
// +20 and -170. The other cases cross zero the other way, stay just under half a turn, and start
// from a negative yaw.
INSTANTIATE_TEST_SUITE_P(Cases, ShortestTurn,
                         ::testing::Values(TurnCase{350, 10, 20}, TurnCase{10, 350, -20}, TurnCase{0, 170, 170},
                                           TurnCase{0, 190, -170}, TurnCase{-90, 60, 150}));

TEST_F(Tweening, LocalRotateByEulerTurnsTheShortWay) {
  GameObject& parent = GameObject::Create("rig");
  // The rig's own yaw makes the cube's local and world rotations differ, so the pitches read below
  // hold only if the tween works in the parent's space.
  parent.transform.SetRotation(Math::Euler({0, 90, 0}));
  t.SetParent(&parent.transform, false);
  t.SetLocalRotation(Math::Euler({50, 0, 0}));
  Tweens::LocalRotate(t, Vector3(58, 0, 0), 1.0f);
  auto pitches = Sample(1.0f, [&] { return Math::EulerAngles(t.LocalRotation()).x; });
  for (float p : pitches) EXPECT_TRUE(p >= 50 - 1e-3f && p <= 58 + 1e-3f) << p;
  EXPECT_NEAR(pitches.back(), 58, 1e-3f);
}

TEST_F(Tweening, ALoopingSequenceRestartsFromItsFirstTweenAndStopsWhereKilled) {
  int firstUpdates = 0;
  Tween seq = Tweens::Sequence();
  // From scale 1 to 2 over 0.5 s; at 0.25 s the ease gives 0.75, which is the 1.75 expected below.
  seq.Append(Tweens::Scale(t, {2, 2, 2}, 0.5f).OnUpdate([&] { ++firstUpdates; }));
  seq.Append(Tweens::Scale(t, {1, 1, 1}, 0.5f));
  // A negative count loops without end, so the sequence stays active until it is killed. Duration
  // still reports one pass, 0.5 + 0.5.
  seq.SetLoops(-1);
  EXPECT_FLOAT_EQ(seq.Duration(), 1.0f);

  Frames(5);  // 0.25 s into the first tween
  const float quarter = t.LocalScale().x;
  EXPECT_NEAR(quarter, 1.75f, 1e-3f);
  Frames(5);
  EXPECT_NEAR(t.LocalScale().x, 2, 1e-4f);
  Frames(10);
  EXPECT_NEAR(t.LocalScale().x, 1, 1e-4f);
  Frames(5);  // 1.25 s: the second loop is where the first was at 0.25 s
  EXPECT_NEAR(t.LocalScale().x, quarter, 1e-3f);
  // After 25 frames the first tween has had about 10 updates in the first pass and 5 in the
  // second. More than 10 therefore shows that its callback runs again after the restart.
  EXPECT_GT(firstUpdates, 10) << "the appended tween's own OnUpdate runs inside the sequence";

  // Moves off the loop boundary to 1.35 s, so the kill lands in the middle of a tween, where a
  // jump to either end would be noticed.
  Frames(2);
  const Vector3 atKill = t.LocalScale();
  seq.Kill();
  EXPECT_FALSE(seq.IsActive());
  Frames(10);
  EXPECT_EQ(t.LocalScale(), atKill) << "keeps the scale it had when killed";
  EXPECT_EQ(engine.Tweens().ActiveCount(), 0) << "its tweens went with it";
}

TEST_F(Tweening, AFiniteLoopCountPlaysThatManyTimes) {
  int completed = 0;
  std::vector<float> xs;
  // Three plays of 5 frames end after 15; the remaining frames check that nothing plays a fourth
  // time.
  Tweens::LocalMove(t, {1, 0, 0}, 0.25f).SetLoops(3).OnComplete([&] { ++completed; });
  for (int i = 0; i < 20; ++i) {
    Frames(1);
    xs.push_back(t.LocalPosition().x);
  }
  int restarts = 0;
  // While the tween plays, x only rises, so a drop marks a restart. Three plays have two restarts
  // between them.
  for (std::size_t i = 1; i < xs.size(); ++i) restarts += xs[i] < xs[i - 1];
  EXPECT_EQ(restarts, 2);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(xs.back(), 1.0f);
}

TEST_F(Tweening, AnEmptySequenceWaitsForItsFirstTween) {
  Tween seq = Tweens::Sequence();
  // An empty sequence has a length of zero and could pass for finished at once; it must stay
  // active so that a tween can still be appended frames later.
  Frames(3);
  EXPECT_TRUE(seq.IsActive());
  // On reaching its end the cube stands on the very point it looks at, so the callback can ask for
  // a direction of zero length there.
  seq.Append(Tweens::Move(t, {0, 0, 4}, 0.5f).OnUpdate([&] { t.LookAt(Vector3(0, 0, 4)); }));
  Frames(11);
  EXPECT_EQ(t.Position(), Vector3(0, 0, 4));
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(Tweening, UnscaledTweensRunAtTimeScaleZeroAndScaledOnesWait) {
  auto& pausePanel = GameObject::Create("pause").AddComponent<RectTransform>();
  auto& hudLabel = GameObject::Create("hud").AddComponent<RectTransform>();
  pausePanel.anchoredPosition = hudLabel.anchoredPosition = {0, 1000};
  // Set before the tweens start, so the scaled one gets no time at all. Once the scale is 1 again
  // it needs its full 0.25 s, because the paused frames did not count towards it.
  Time::SetTimeScale(0);
  Tweens::AnchorPos(pausePanel, {0, 0}, 0.25f).SetUpdate(true);
  Tweens::AnchorPos(hudLabel, {0, 0}, 0.25f);
  Frames(6);
  EXPECT_EQ(pausePanel.anchoredPosition, Vector2(0, 0));
  EXPECT_EQ(hudLabel.anchoredPosition, Vector2(0, 1000));
  Time::SetTimeScale(1);
  Frames(6);
  EXPECT_EQ(hudLabel.anchoredPosition, Vector2(0, 0));
}

TEST_F(Tweening, DurationZeroAppliesItsEndAtTheNextTweenUpdate) {
  auto& panel = GameObject::Create("panel").AddComponent<RectTransform>();
  panel.anchoredPosition = {0, -2000};
  int completed = 0;
  Tweens::AnchorPos(panel, {0, 0}, 0).OnComplete([&] { ++completed; });
  EXPECT_EQ(panel.anchoredPosition, Vector2(0, -2000)) << "not at once";
  Time::SetTimeScale(0);  // a zero-length tween needs no time to pass
  Frames(1);
  EXPECT_EQ(panel.anchoredPosition, Vector2(0, 0));
  EXPECT_EQ(completed, 1);
  Frames(2);
  EXPECT_EQ(completed, 1);
}

TEST_F(Tweening, ATweenStartedInsideACallbackWaitsForTheNextUpdate) {
  auto& panel = GameObject::Create("panel").AddComponent<RectTransform>();
  // Both tweens have zero length, so if the update picked up tweens started during its own walk,
  // the panel would already have moved in the first frame.
  Tweens::To([] { return 0.0f; }, [](float) {}, 1, 0).OnComplete([&] {
    Tweens::AnchorPos(panel, {5, 5}, 0);
  });
  Frames(1);
  EXPECT_EQ(panel.anchoredPosition, Vector2(0, 0));
  Frames(1);
  EXPECT_EQ(panel.anchoredPosition, Vector2(5, 5));
}

TEST_F(Tweening, ADestroyedTargetKillsOnlyItsTweens) {
  GameObject& other = GameObject::Create("other");
  bool completed = false;
  Tween doomed = Tweens::Move(t, {10, 0, 0}, 1).OnComplete([&] { completed = true; });
  Tween survivor = Tweens::Move(other.transform, {0, 10, 0}, 1);
  Frames(2);
  Destroy(cube);
  Frames(2);
  EXPECT_FALSE(doomed.IsActive());
  EXPECT_FALSE(completed);
  EXPECT_TRUE(survivor.IsActive());
  // Brings the total to 24 frames, 1.2 s, so the survivor has had time to finish its 1 s move.
  Frames(20);
  EXPECT_EQ(other.transform.Position(), Vector3(0, 10, 0));
}

TEST_F(Tweening, AStaleHandleDoesNothing) {
  Tween old = Tweens::Scale(t, {3, 3, 3}, 0);
  Frames(1);
  EXPECT_FALSE(old.IsActive());
  Tween fresh = Tweens::Scale(t, {5, 5, 5}, 0.5f);  // takes the old one's slot
  // The equal ids prove that the slot was reused, so an id alone cannot tell the handles apart and
  // the old one must be recognised as stale some other way.
  EXPECT_EQ(fresh.Id(), old.Id());
  old.Kill();
  // Had this callback been attached to the live tween, the failure would fire when that tween
  // completes within the 11 frames below.
  old.OnComplete([] { FAIL() << "a stale handle reached a live tween"; });
  EXPECT_TRUE(fresh.IsActive());
  Frames(11);
  EXPECT_EQ(t.LocalScale(), Vector3(5, 5, 5));
  EXPECT_FALSE(Tween{}.IsActive());
  Tween{}.Kill(true);
}

TEST_F(Tweening, KillingAndStartingFromCallbacksIsSafe) {
  GameObject& b = GameObject::Create("b");
  Tween victim = Tweens::Move(b.transform, {0, 0, 9}, 1);
  // Declared before the callback, which captures both by reference; killer is assigned before the
  // first frame, so the callback sees its own handle.
  Tween killer;
  Tween spawned;
  killer = Tweens::Move(t, {9, 0, 0}, 1).OnUpdate([&] {
    victim.Kill();
    killer.Kill();  // itself, from inside its own callback
    // Starting many tweens adds to the store while it is being walked, and after the tween whose
    // callback is running has been killed. The 40 share one target and one end, so they agree on
    // the final position.
    for (int i = 0; i < 40; ++i) spawned = Tweens::LocalMove(t, {0, 1, 0}, 0.1f);
  });
  Frames(1);
  EXPECT_FALSE(victim.IsActive());
  EXPECT_FALSE(killer.IsActive());
  EXPECT_TRUE(spawned.IsActive());
  Frames(4);
  EXPECT_EQ(t.LocalPosition(), Vector3(0, 1, 0));
}

TEST_F(Tweening, KillWithCompleteAppliesTheEndAndRunsOnCompleteOnce) {
  int completed = 0;
  Tween tw = Tweens::Move(t, {4, 0, 0}, 10).OnComplete([&] { ++completed; });
  Frames(1);
  tw.Kill(true);
  // The second call works on a handle that is no longer active, so it must neither apply the end
  // nor call back again.
  tw.Kill(true);
  EXPECT_EQ(t.Position(), Vector3(4, 0, 0));
  EXPECT_EQ(completed, 1);
  Tweens::Move(t, {8, 0, 0}, 10);
  Tweens::Scale(t, {2, 2, 2}, 10);
  // Killing by transform takes both tweens of it, the move and the scale, and returns how many
  // ended. Neither has had a frame, so their ends must come from the stored targets.
  EXPECT_EQ(Tweens::Kill(t, true), 2);
  EXPECT_EQ(t.Position(), Vector3(8, 0, 0)) << "completed without ever running";
  EXPECT_EQ(t.LocalScale(), Vector3(2, 2, 2));

  GameObject& other = GameObject::Create("other");
  Tween kept = Tweens::Move(other.transform, {1, 1, 1}, 10);
  Tweens::Move(t, {9, 0, 0}, 10);
  // A value tween has no target of its own; SetTarget ties it to the cube, so that killing by
  // object finds it along with the transform's move.
  Tweens::To([] { return 0.0f; }, [](float) {}, 1, 10).SetTarget(cube);
  EXPECT_EQ(Tweens::Kill(cube), 2) << "the object's own and its transform's, not the other's";
  EXPECT_TRUE(kept.IsActive());
}

TEST_F(Tweening, ValueTweensCountThroughTheirSetters) {
  std::int64_t shown = 12;
  std::vector<std::int64_t> seen;
  Tweens::To([&] { return shown; }, [&](std::int64_t v) { shown = v; seen.push_back(v); }, std::int64_t{15}, 0.5f);
  float slider = 0.2f;
  Tweens::To([&] { return slider; }, [&](float v) { slider = v; }, 1.0f, 1.0f);
  Frames(12);
  EXPECT_EQ(shown, 15);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // Requires 13 or 14 to have been shown, so the counter steps through values between 12 and 15
  // instead of jumping to the end.
  EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](std::int64_t v) { return v > 12 && v < 15; }), 0);
  // The slider is only 0.6 s into its 1 s: the ease gives 0.6 * 1.4 = 0.84, so the value is 0.2 +
  // 0.8 * 0.84 = 0.872.
  EXPECT_NEAR(slider, 0.2f + 0.8f * Tweens::Ease(0.6f), 1e-4f);

  // Near 4e18 neighbouring doubles lie 512 apart, so the last digits survive only if the end is
  // delivered as the stored integer. The distance of about 8e18 still fits in 64 signed bits.
  std::int64_t big = 4'000'000'000'000'000'007;
  Tweens::To([&] { return big; }, [&](std::int64_t v) { big = v; }, std::int64_t{-4'000'000'000'000'000'003}, 0.1f);
  Frames(3);
  EXPECT_EQ(big, -4'000'000'000'000'000'003) << "lands exactly, far beyond float precision";
}

// Float setters are stored in the tween's record when they are small lambdas and behind a
// std::function otherwise; every form must see the same values, eased and computed in
// double, and land exactly on the end.
float g_pointerSetterValue = 0;
// A plain function pointer can capture nothing, so the value goes through a global that the test
// reads after each frame.
void PointerSetter(float v) { g_pointerSetterValue = v; }

TEST_F(Tweening, EveryFormOfFloatSetterSeesTheSameValues) {
  constexpr float kFrom = 0.2f, kTo = 1.0f, kDuration = 0.5f;
  std::vector<float> expected;
  float elapsed = 0;
  for (int k = 0; k < 12; ++k) {
    // Adds up the time in float, frame by frame, because the lists are compared with exact
    // equality: k * kFrame could round differently in the last bit.
    elapsed += kFrame;
    const float t = elapsed / kDuration;
    expected.push_back(t >= 1 ? kTo
                              : static_cast<float>(static_cast<double>(kFrom) +
                                                   (static_cast<double>(kTo) - kFrom) * (t * (2 - t))));
  }
  expected.resize(10);  // the tenth frame ends it
  struct Form {
    const char* name;
    std::vector<float> seen;
  };
  // The vector is complete before any setter captures a reference into it. Adding a form later
  // could move the elements and leave those references dangling.
  std::vector<Form> forms{{"small lambda", {}}, {"lambda with a big capture", {}}, {"std::function", {}}, {"function pointer", {}}};
  // Four doubles captured by value make the closure too big for the small-lambda storage. The
  // first is 1 and has 1 subtracted in the setter, so the values stay unchanged.
  std::array<double, 4> ballast{1, 2, 3, 4};
  Tweens::To([] { return kFrom; }, [&seen = forms[0].seen](float v) { seen.push_back(v); }, kTo, kDuration);
  Tweens::To([] { return kFrom; }, [&seen = forms[1].seen, ballast](float v) { seen.push_back(v + static_cast<float>(ballast[0] - 1)); },
             kTo, kDuration);
  Tweens::To(std::function<float()>([] { return kFrom; }),
             std::function<void(float)>([&seen = forms[2].seen](float v) { seen.push_back(v); }), kTo, kDuration);
  Tween byPointer = Tweens::To([] { return kFrom; }, &PointerSetter, kTo, kDuration);
  for (int k = 0; k < 12; ++k) {
    Frames(1);
    // On the tenth frame the tween is already inactive but has just written its end value, so k <
    // 10 keeps that sample; the frames after it are not recorded.
    if (byPointer.IsActive() || k < 10) forms[3].seen.push_back(g_pointerSetterValue);
  }
  for (const Form& form : forms) EXPECT_EQ(form.seen, expected) << form.name;
  EXPECT_EQ(engine.Tweens().ActiveCount(), 0);
  // A null function pointer is refused when the tween is created, before a frame could call it.
  EXPECT_THROW(Tweens::To([] { return 0.0f; }, static_cast<void (*)(float)>(nullptr), 1.0f, 1.0f),
               std::invalid_argument);
}

// Mid-way (after the first update) a float tween takes its quickest path; a throw there
// must still be reported and end only that tween, whichever way its setter is stored.
TEST_F(Tweening, AFloatSetterThrowingMidWayEndsOnlyItsTween) {
  std::array<double, 4> ballast{0, 0, 0, 0};
  for (bool inlineSetter : {true, false}) {
    SCOPED_TRACE(inlineSetter ? "small lambda" : "lambda with a big capture");
    int calls = 0;
    // Counts calls by reference, so copies of the lambda share one counter. The first two calls
    // pass and the third throws, which places the failure after the tween's first update.
    auto thrower = [&calls](float) {
      if (++calls == 3) throw std::runtime_error("setter broke mid-way");
    };
    Tween bad = inlineSetter ? Tweens::To([] { return 0.0f; }, thrower, 1.0f, 1.0f)
                             : Tweens::To([] { return 0.0f; }, [thrower, ballast](float v) mutable { thrower(v + static_cast<float>(ballast[0])); }, 1.0f, 1.0f);
    float goodValue = 0;
    Tween good = Tweens::To([] { return 0.0f; }, [&goodValue](float v) { goodValue = v; }, 1.0f, 1.0f);
    Frames(2);
    EXPECT_THROW(Frames(1), std::runtime_error);  // strict mode surfaces the report
    EXPECT_FALSE(bad.IsActive());
    EXPECT_TRUE(good.IsActive());
    Frames(1);
    EXPECT_EQ(calls, 3) << "a killed tween's setter is not called again";
    // goodValue belongs to this pass of the loop and the tween writes to it by reference, so the
    // tween has to end before the next pass begins.
    good.Kill();
  }
}

// A float setter is user code run from inside the tween walk: killing tweens (itself
// included) and starting new ones there must neither crash nor run the new ones at once.
TEST_F(Tweening, KillingAndStartingFromAFloatSetterIsSafe) {
  int victimCalls = 0, spawnedCalls = 0, killerCalls = 0;
  Tween victim = Tweens::To([] { return 0.0f; }, [&victimCalls](float) { ++victimCalls; }, 1.0f, 1.0f);
  Tween killer;
  std::vector<Tween> spawned;
  auto killerSetter = [&](float) {
    // Acts on its second call only, so the kills and starts happen once the tween is past its
    // first update.
    if (++killerCalls != 2) return;
    victim.Kill();
    killer.Kill();
    for (int i = 0; i < 300; ++i)  // more than a chunk of slots, so the store grows mid-walk
      spawned.push_back(Tweens::To([] { return 0.0f; }, [&spawnedCalls](float) { ++spawnedCalls; }, 1.0f, 1.0f));
  };
  killer = Tweens::To([] { return 0.0f; }, killerSetter, 1.0f, 1.0f);
  Frames(2);
  EXPECT_EQ(killerCalls, 2);
  EXPECT_FALSE(killer.IsActive());
  EXPECT_FALSE(victim.IsActive());
  EXPECT_EQ(spawnedCalls, 0) << "tweens started in the walk wait for the next update";
  // Whether the victim was still called in the frame that killed it depends on the order of the
  // walk, so the count is taken afterwards and only required to stay the same.
  const int victimSoFar = victimCalls;
  Frames(1);
  EXPECT_EQ(victimCalls, victimSoFar);
  // One frame gives each of the 300 new tweens exactly one call: none was lost while the store
  // grew, and none ran twice.
  EXPECT_EQ(spawnedCalls, 300);
  EXPECT_TRUE(std::all_of(spawned.begin(), spawned.end(), [](const Tween& tw) { return tw.IsActive(); }));
}

TEST_F(Tweening, AThrowingSetterIsReportedAndEndsOnlyItsTween) {
  // Throws on the very first update, where the earlier test with two kinds of setter fails on the
  // third.
  Tween bad = Tweens::To([] { return 0.0f; }, [](float) { throw std::runtime_error("setter broke"); }, 1, 1);
  Tween good = Tweens::Move(t, {1, 0, 0}, 1);
  EXPECT_THROW(Frames(1), std::runtime_error);  // strict mode surfaces the report
  EXPECT_FALSE(bad.IsActive());
  EXPECT_TRUE(good.IsActive());
}

}  // namespace

namespace {

TEST_F(Tweening, ASequenceSkipsATweenWhoseTargetWentAndKeepsItsTiming) {
  GameObject& doomed = GameObject::Create("doomed");
  bool done = false;
  Tween seq = Tweens::Sequence();
  seq.Append(Tweens::Move(doomed.transform, {5, 0, 0}, 0.5f));
  seq.Append(Tweens::Move(t, {0, 5, 0}, 0.5f));
  seq.OnComplete([&] { done = true; });
  Frames(2);
  Destroy(doomed);
  // The dead tween's 0.5 s still pass, so at 0.55 s the second one is 0.05 s in: the ease of 0.1
  // is 0.19, which puts y near 0.95.
  Frames(9);  // 0.55 s: the second tween has begun on time
  EXPECT_GT(t.Position().y, 0);
  EXPECT_LT(t.Position().y, 5);
  Frames(10);
  EXPECT_EQ(t.Position(), Vector3(0, 5, 0));
  EXPECT_TRUE(done);
}

TEST_F(Tweening, KillingASequenceWithCompleteFinishesItsTweensInOrder) {
  std::vector<int> order;
  Tween seq = Tweens::Sequence();
  seq.Append(Tweens::Scale(t, {2, 2, 2}, 1).OnComplete([&] { order.push_back(1); }));
  seq.Append(Tweens::Move(t, {0, 0, 3}, 1).OnComplete([&] { order.push_back(2); }));
  seq.OnComplete([&] { order.push_back(3); });
  Frames(3);
  // At 0.15 s the scale is under way and the move has not begun. Completing must still apply both
  // ends and run both callbacks before the sequence's own.
  seq.Kill(true);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(t.LocalScale(), Vector3(2, 2, 2));
  EXPECT_EQ(t.Position(), Vector3(0, 0, 3));
  EXPECT_EQ(engine.Tweens().ActiveCount(), 0);
}

TEST_F(Tweening, AppendingToAnythingButASequenceIsRefused) {
  Tween move = Tweens::Move(t, {1, 0, 0}, 1);
  EXPECT_THROW(move.Append(Tweens::Scale(t, {2, 2, 2}, 1)), std::logic_error);
  Tween seq = Tweens::Sequence();
  EXPECT_THROW(seq.Append(Tweens::Sequence()), std::logic_error);
  // The refused call above left the move usable: it can still join a sequence, and only then is a
  // second sequence turned down.
  seq.Append(move);
  EXPECT_THROW(Tweens::Sequence().Append(move), std::logic_error) << "already in a sequence";
}

}  // namespace

namespace {

TEST_F(Tweening, ALoopingShakeRepeatsItsPathAndAPunchOfPositionReturns) {
  auto& rect = GameObject::Create("label").AddComponent<RectTransform>();
  Tweens::ShakeAnchorPos(rect, 0.5f, 20).SetLoops(2);
  auto first = Sample(0.5f, [&] { return rect.anchoredPosition; });
  auto second = Sample(0.5f, [&] { return rect.anchoredPosition; });
  ASSERT_EQ(first.size(), second.size());
  // The last sample of each run falls on a loop boundary and is left out; the others lie the same
  // time into their pass and must match.
  for (std::size_t i = 0; i + 1 < first.size(); ++i)
    EXPECT_LT(glm::length(first[i] - second[i]), 1e-3f) << "sample " << i;

  t.SetLocalPosition({0, 1, 0});
  Tweens::PunchPosition(t, {0, 0, 2}, 0.4f, 10, 0.5f);
  auto zs = Sample(0.5f, [&] { return t.LocalPosition().z; });
  EXPECT_GT(*std::max_element(zs.begin(), zs.end()), 1.0f);
  EXPECT_EQ(t.LocalPosition(), Vector3(0, 1, 0));
}


// A failing tween callback is logged against the tween's owner (its target, or the object
// it was tied to) and the next tween's callbacks in the same frame still run; the strict
// test engine then rethrows at the end of the frame.
TEST(TweenOwners, AFailingCallbackNamesItsOwnerAndTheNextTweenStillRuns) {
  // Each case pairs a way to start a failing tween with the exact log line expected. start is a
  // plain function pointer, so the lambdas in the table can capture nothing and get the owner as
  // an argument.
  struct Case {
    const char* what;
    Tween (*start)(GameObject& owner);
    const char* line;
  };
  const Case cases[] = {
      {"OnComplete of a move",
       [](GameObject& o) { return Tweens::Move(o.transform, {1, 0, 0}, 0.1f).OnComplete([] { throw std::runtime_error("first broke"); }); },
       "Exception in tween OnComplete of Transform on 'First': first broke"},
      {"OnUpdate of a move",
       [](GameObject& o) { return Tweens::Move(o.transform, {1, 0, 0}, 0.1f).OnUpdate([] { throw std::runtime_error("first broke"); }); },
       "Exception in tween OnUpdate of Transform on 'First': first broke"},
      {"setter of a float tied to an object",
       [](GameObject& o) {
         // The tween has no target until it is tied to the object; the expected line then names
         // that object's Transform, just as it does for a move.
         return Tweens::To([] { return 0.0f; }, [](float) { throw std::runtime_error("first broke"); }, 1.0f, 0.1f)
             .SetTarget(o);
       },
       "Exception in tween setter of Transform on 'First': first broke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine{StrictEngineConfig()};
    GameObject& first = GameObject::Create("First");
    GameObject& second = GameObject::Create("Second");
    c.start(first);
    int secondCompleted = 0;
    Tweens::Move(second.transform, {0, 2, 0}, 0.1f).OnComplete([&] { ++secondCompleted; });
    // Drops whatever was logged during setup, so the first captured line is the one written for
    // the failure.
    Debug::ClearCapture();
    int thrown = 0;
    // The try sits inside the loop, so a rethrown exception ends one frame and not the run. Four
    // frames are 0.2 s, twice the length of the tweens.
    for (int frame = 0; frame < 4; ++frame) try {
        engine.Frame(kFrame);
      } catch (const std::runtime_error&) {
        ++thrown;
      }
    // Only a lower bound, since a failing OnUpdate may throw in more than one frame.
    EXPECT_GE(thrown, 1);
    EXPECT_EQ(secondCompleted, 1);
    EXPECT_FLOAT_EQ(second.transform.Position().y, 2.0f);
    ASSERT_FALSE(Debug::Captured().empty());
    EXPECT_EQ(Debug::Captured().front(), c.line);
  }
}

}  // namespace

namespace {

// The value tween that MoveOnto stands for: progress 0 to 1 through a setter that places
// the object between where it was when the tween was made and where its destination is.
Tween MoveOntoByValue(Transform& source, Transform& destination, float duration) {
  // Copied once, so later moves of the source do not shift the path, while the destination is read
  // through its pointer at each step. Both transforms must exist whenever the setter runs.
  const Vector3 start = source.Position();
  Transform* moving = &source;
  Transform* towards = &destination;
  Tween tween = Tweens::To([] { return 0.0f; },
                           [moving, towards, start](float p) {
                             moving->SetPosition(start + (towards->Position() - start) * Math::Clamp01(p));
                           },
                           1.0f, duration);
  // Ties the value tween to the object it moves, because the tween itself knows only a getter and
  // a setter.
  tween.SetTarget(source);
  return tween;
}

}  // namespace

TEST_F(Tweening, MoveOntoFollowsAMovingDestinationExactlyAsTheValueTweenDid) {
  GameObject& a = GameObject::Create("a");
  GameObject& aDestination = GameObject::Create("a destination");
  GameObject& b = GameObject::Create("b");
  GameObject& bDestination = GameObject::Create("b destination");
  for (GameObject* o : {&a, &b}) o->transform.SetPosition({1.5f, -2, 3});
  for (GameObject* o : {&aDestination, &bDestination}) o->transform.SetPosition({10, 0, 0.25f});
  Tween ours = Tweens::MoveOnto(a.transform, aDestination.transform, 0.7f);
  Tween reference = MoveOntoByValue(b.transform, bDestination.transform, 0.7f);
  // Moved after the tween was made: the path still starts where the object was then.
  a.transform.SetPosition({-4, 0, 0});
  b.transform.SetPosition({-4, 0, 0});
  int ended = -1;
  for (int frame = 0; frame < 16; ++frame) {
    // The destination shifts before each frame, so a tween that had stored its first place would
    // drift from the reference at once. In frame 13 it stands at (16.5, 1.625, 0.25).
    const Vector3 to{10 + 0.5f * static_cast<float>(frame), 0.125f * static_cast<float>(frame), 0.25f};
    aDestination.transform.SetPosition(to);
    bDestination.transform.SetPosition(to);
    Frames(1);
    ASSERT_EQ(a.transform.Position(), b.transform.Position()) << "frame " << frame;
    ASSERT_EQ(ours.IsActive(), reference.IsActive()) << "frame " << frame;
    // Records the first inactive frame only. For 0.7 s at 0.05 s a frame that is the 14th, index
    // 13.
    if (ended < 0 && !ours.IsActive()) {
      ended = frame;
      EXPECT_EQ(a.transform.Position(), to) << "it ends on its destination";
    }
  }
  EXPECT_EQ(ended, 13);
}

TEST_F(Tweening, MoveOntoStopsFollowingADestinationThatWentAndDiesWithItsTarget) {
  GameObject& destination = GameObject::Create("destination");
  destination.transform.SetPosition({8, 0, 0});
  Tween follow = Tweens::MoveOnto(t, destination.transform, 1.0f);
  Frames(4);  // 0.2 s: out-quad at 0.2 is 0.36 of the way
  EXPECT_FLOAT_EQ(t.Position().x, 8 * Tweens::Ease(0.2f));
  Destroy(destination);
  Frames(1);  // gone at the end of this frame: this frame still follows it
  const Vector3 left = t.Position();
  // The position is 8 * 0.4375 = 3.5, which shows that the frame in which the destination goes
  // still counts as a full step.
  EXPECT_FLOAT_EQ(left.x, 8 * Tweens::Ease(0.25f));
  Frames(5);
  EXPECT_EQ(t.Position(), left) << "a destination that went leaves the object where it was";
  EXPECT_TRUE(follow.IsActive()) << "the tween runs its time out";

  GameObject& other = GameObject::Create("other");
  // The roles are swapped: the cube is now the destination. Killing by the moving object must find
  // the tween.
  Tween dies = Tweens::MoveOnto(other.transform, t, 1.0f);
  EXPECT_EQ(Tweens::Kill(other), 1) << "the tween belongs to the object it moves";
  EXPECT_FALSE(dies.IsActive());
}

TEST_F(Tweening, MoveOntoKilledWithCompleteLandsOnItsDestination) {
  GameObject& destination = GameObject::Create("destination");
  destination.transform.SetPosition({3, 4, 5});
  Tween follow = Tweens::MoveOnto(t, destination.transform, 1.0f);
  Frames(2);
  // Moved after the last frame, so completing must read the destination as it stands now and not
  // where the tween last saw it.
  destination.transform.SetPosition({-3, 2, 1});
  follow.Kill(true);
  EXPECT_EQ(t.Position(), Vector3(-3, 2, 1));
}
