// Delayed callbacks: counted in physics steps or scaled seconds, and never after their
// component has gone.
#include "UtilFixture.h"

#include "util/ClassDelay.h"

// Counts physics steps, so a callback can say at which step it came.
class StepCounter : public Component {
 public:
  int steps = 0;
  void FixedUpdate() override { ++steps; }
};

TEST_F(UtilTest, FrameDelayCountsPhysicsSteps) {
  for (int delay : {0, -3, 1, 2, 5}) {
    StepCounter& counter = GameObject::Create("Counter").AddComponent<StepCounter>();
    engine.Frame(kStep);  // Start, and a first step
    const int startStep = counter.steps;
    int calledAt = -1;
    RoutineHandle handle =
        ClassDelay::DelayFramesCallBack(counter, delay, [&] { calledAt = counter.steps; });
    if (delay <= 0) {
      EXPECT_EQ(calledAt, startStep) << "no wait: called from within the starting call";
      EXPECT_FALSE(handle.IsRunning());
    } else {
      EXPECT_TRUE(handle.IsRunning());
    }
    // Frames of two and a half steps' length, so steps and frames do not line up.
    for (int i = 0; i < 8; ++i) engine.Frame(kStep * 2.5f);
    EXPECT_EQ(calledAt, startStep + std::max(delay, 0)) << "delay " << delay;
    EXPECT_FALSE(handle.IsRunning());
    Destroy(counter.gameObject);
    engine.Frame(kStep);
  }
}

TEST_F(UtilTest, SecondDelayRunsOnScaledTimeAndWaitsOutAPause) {
  StepCounter& owner = GameObject::Create("Owner").AddComponent<StepCounter>();
  bool called = false;
  ClassDelay::DelaySecondCallBack(owner, 1.0f, [&] { called = true; });
  Time::SetTimeScale(0);
  for (int i = 0; i < 30; ++i) engine.Frame(0.1f);  // three real seconds of pause
  EXPECT_FALSE(called);
  Time::SetTimeScale(1);
  for (int i = 0; i < 9; ++i) engine.Frame(0.1f);
  EXPECT_FALSE(called) << "0.9 s of game time";
  engine.Frame(0.1f);
  engine.Frame(0.1f);
  EXPECT_TRUE(called);
}

TEST_F(UtilTest, DelayedCallbacksDieWithTheirComponent) {
  StepCounter& steps = GameObject::Create("Steps").AddComponent<StepCounter>();
  StepCounter& seconds = GameObject::Create("Seconds").AddComponent<StepCounter>();
  int calls = 0;
  RoutineHandle a = ClassDelay::DelayFramesCallBack(steps, 3, [&] { ++calls; });
  RoutineHandle b = ClassDelay::DelaySecondCallBack(seconds, 0.1f, [&] { ++calls; });
  Destroy(steps.gameObject);
  Destroy(seconds);
  for (int i = 0; i < 20; ++i) engine.Frame(kStep);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(a.IsRunning());
  EXPECT_FALSE(b.IsRunning());
}

TEST_F(UtilTest, AnEmptyCallbackIsSimplyNotCalled) {
  StepCounter& owner = GameObject::Create("Owner").AddComponent<StepCounter>();
  RoutineHandle a = ClassDelay::DelayFramesCallBack(owner, 0, nullptr);
  RoutineHandle b = ClassDelay::DelaySecondCallBack(owner, 0.01f, nullptr);
  for (int i = 0; i < 3; ++i) engine.Frame(kStep);
  EXPECT_FALSE(a.IsRunning());
  EXPECT_FALSE(b.IsRunning());
}
