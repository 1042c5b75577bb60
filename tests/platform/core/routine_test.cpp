// Routines: the first stretch runs inside StartRoutine; frame, seconds, real-time and
// physics-step waits resume at their place in the frame; routines end with their object.
#include "CoreFixture.h"

using Strings = std::vector<std::string>;

namespace {

Routine Steps(std::vector<std::string>* log, int waits) {
  log->push_back("begin");
  for (int i = 0; i < waits; ++i) {
    co_await NextFrame{};
    log->push_back("frame " + std::to_string(Time::FrameCount()));
  }
  log->push_back("end");
}

Routine Wait(float seconds, bool realtime, int* done) {
  if (realtime)
    co_await WaitForSecondsRealtime{seconds};
  else
    co_await WaitForSeconds{seconds};
  ++*done;
}

Routine PhysicsWait(std::vector<std::string>* log) {
  co_await WaitForFixedUpdate{};
  log->push_back("step dt " + std::to_string(Time::DeltaTime()));
  Journal().push_back("routine.AfterStep");
}

Routine Forever(int* resumes) {
  for (;;) {
    co_await NextFrame{};
    ++*resumes;
  }
}

Routine Throws() {
  co_await NextFrame{};
  throw std::runtime_error("no wallet to merge");
}

}  // namespace

TEST_F(CoreTest, StartRoutineRunsTheBodyToItsFirstWait) {
  Recorder& r = GameObject::Create("R").AddComponent<Recorder>();
  std::vector<std::string> log;
  RoutineHandle h = r.StartRoutine(Steps(&log, 2));
  EXPECT_EQ(log, (Strings{"begin"}));
  EXPECT_TRUE(h.IsRunning());
  engine.Frame(kStep);
  engine.Frame(kStep);
  EXPECT_EQ(log, (Strings{"begin", "frame 0", "frame 1", "end"}));
  EXPECT_FALSE(h.IsRunning());

  std::vector<std::string> instant;
  RoutineHandle done = r.StartRoutine(Steps(&instant, 0));
  EXPECT_EQ(instant, (Strings{"begin", "end"}));
  EXPECT_FALSE(done.IsRunning());
}

TEST_F(CoreTest, FrameWaitResumesAfterUpdateOfTheNextFrameNotTheSame) {
  Recorder& r = GameObject::Create("R").AddComponent<Recorder>();
  engine.Frame(kStep);
  Journal().clear();
  std::vector<std::string> log;
  r.onUpdate = [&](Recorder& self) {
    self.onUpdate = nullptr;
    self.StartRoutine([](std::vector<std::string>* l) -> Routine {
      co_await NextFrame{};
      Journal().push_back("routine.Resumed");
      l->push_back("resumed");
    }(&log));
  };
  engine.Frame(kStep);
  EXPECT_TRUE(log.empty()) << "started in Update: not resumed in the same frame";
  Journal().clear();
  engine.Frame(kStep);
  EXPECT_EQ(Journal(), (Strings{"R.FixedUpdate", "R.Update", "routine.Resumed", "R.LateUpdate"}));
}

struct WaitCase {
  const char* what;
  float seconds;
  bool realtime;
  float timeScale;
  int frames;      // frames of 0.1 s real time
  int expectDone;  // routines finished after them
};

class RoutineWaitTest : public CoreTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaitTest, WaitsCountTheirClock) {
  const WaitCase& c = GetParam();
  Recorder& r = GameObject::Create("R").AddComponent<Recorder>();
  Time::SetTimeScale(c.timeScale);
  int done = 0;
  r.StartRoutine(Wait(c.seconds, c.realtime, &done));
  engine.RunFrames(c.frames, 0.1f);
  EXPECT_EQ(done, c.expectDone) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, RoutineWaitTest,
    ::testing::Values(WaitCase{"scaled, not yet", 1.0f, false, 1, 9, 0}, WaitCase{"scaled, due", 1.0f, false, 1, 10, 1},
                      WaitCase{"half speed takes twice as long", 1.0f, false, 0.5f, 19, 0},
                      WaitCase{"half speed, due", 1.0f, false, 0.5f, 20, 1},
                      WaitCase{"paused never resumes", 0.1f, false, 0, 50, 0},
                      WaitCase{"zero seconds while paused never resumes", 0.0f, false, 0, 5, 0},
                      WaitCase{"zero seconds resumes next frame", 0.0f, false, 1, 1, 1},
                      WaitCase{"real time runs while paused", 1.0f, true, 0, 10, 1},
                      WaitCase{"real time, not yet", 1.0f, true, 0, 9, 0}));

TEST_F(CoreTest, PhysicsStepWaitResumesAfterFixedUpdateWithTheStepLength) {
  Recorder& r = GameObject::Create("R").AddComponent<Recorder>();
  engine.Frame(kStep);
  std::vector<std::string> log;
  r.StartRoutine(PhysicsWait(&log));
  Journal().clear();
  engine.Frame(kStep);
  EXPECT_EQ(Journal(), (Strings{"R.FixedUpdate", "routine.AfterStep", "R.Update", "R.LateUpdate"}));
  EXPECT_EQ(log, (Strings{"step dt " + std::to_string(0.02f)}));

  Time::SetTimeScale(0);
  std::vector<std::string> paused;
  r.StartRoutine(PhysicsWait(&paused));
  engine.RunFrames(10, kStep);
  EXPECT_TRUE(paused.empty()) << "no physics step at time scale 0";
}

TEST_F(CoreTest, PhysicsStepsFollowScaledTime) {
  Recorder& r = GameObject::Create("R").AddComponent<Recorder>();
  (void)r;
  engine.RunFrames(60, 1.0f / 60.0f);
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "R.FixedUpdate"), 50) << "one second of 0.02 s steps";
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "R.Update"), 60);
}

TEST_F(CoreTest, DeactivationEndsRoutinesAndReactivationDoesNotRestartThem) {
  GameObject& o = GameObject::Create("O");
  Recorder& r = o.AddComponent<Recorder>();
  int resumes = 0;
  RoutineHandle h = r.StartRoutine(Forever(&resumes));
  engine.RunFrames(2, kStep);
  EXPECT_EQ(resumes, 2);
  o.SetActive(false);
  EXPECT_FALSE(h.IsRunning());
  o.SetActive(true);
  engine.RunFrames(3, kStep);
  EXPECT_EQ(resumes, 2);
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(CoreTest, DestroyEndsRoutinesAndNoResumeAfterTheMark) {
  GameObject& o = GameObject::Create("O");
  Recorder& r = o.AddComponent<Recorder>();
  int resumes = 0;
  RoutineHandle h = r.StartRoutine(Forever(&resumes));
  engine.Frame(kStep);
  Destroy(o);
  engine.Frame(kStep);
  EXPECT_EQ(resumes, 1) << "marked before the frame: not resumed in it";
  EXPECT_FALSE(h.IsRunning());
  h.Stop();  // stopping a gone routine through its handle is harmless
}

TEST_F(CoreTest, RoutineStoppedFromItsOwnBodyEndsAtItsNextWait) {
  Recorder& r = GameObject::Create("R").AddComponent<Recorder>();
  auto handle = std::make_shared<RoutineHandle>();
  int after = 0;
  *handle = r.StartRoutine([](std::shared_ptr<RoutineHandle> self, int* afterStop) -> Routine {
    co_await NextFrame{};
    self->Stop();
    ++*afterStop;  // the body runs on to its next wait, then it is gone
    co_await NextFrame{};
    ++*afterStop;
  }(handle, &after));
  engine.RunFrames(3, kStep);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(handle->IsRunning());
}

TEST_F(CoreTest, StartingARoutineOnAnInactiveObjectThrows) {
  GameObject& o = GameObject::Create("O");
  Recorder& r = o.AddComponent<Recorder>();
  o.SetActive(false);
  int resumes = 0;
  EXPECT_THROW(r.StartRoutine(Forever(&resumes)), std::logic_error);
}

TEST_F(CoreTest, ExceptionInARoutineIsReportedWithItsComponent) {
  Restart([] {
    EngineConfig c = Strict();
    c.strict = false;
    return c;
  }());
  Recorder& r = GameObject::Create("Chain").AddComponent<Recorder>();
  RoutineHandle h = r.StartRoutine(Throws());
  engine.Frame(kStep);
  EXPECT_FALSE(h.IsRunning());
  ASSERT_FALSE(Debug::Captured().empty());
  EXPECT_EQ(Debug::Captured().back(), "Exception in a routine of Recorder on 'Chain': no wallet to merge");
}

TEST_F(CoreTest, StopAllRoutinesEndsEveryOne) {
  Recorder& r = GameObject::Create("R").AddComponent<Recorder>();
  int a = 0, b = 0;
  RoutineHandle ha = r.StartRoutine(Forever(&a));
  RoutineHandle hb = r.StartRoutine(Forever(&b));
  engine.Frame(kStep);
  r.StopAllRoutines();
  engine.RunFrames(2, kStep);
  EXPECT_EQ(a + b, 2);
  EXPECT_FALSE(ha.IsRunning() || hb.IsRunning());
}

class StartsRoutineWhenGoing : public Component {
 public:
  int* resumes = nullptr;
  void OnDisable() override { StartRoutine(Forever(resumes)); }
  void OnDestroy() override { StartRoutine(Forever(resumes)); }
};

TEST_F(CoreTest, RoutineStartedWhileItsComponentIsDestroyedDoesNotOutliveIt) {
  GameObject& o = GameObject::Create("Going");
  int resumes = 0;
  o.AddComponent<StartsRoutineWhenGoing>().resumes = &resumes;
  engine.Frame(kStep);
  Destroy(o);
  engine.RunFrames(3, kStep);
  EXPECT_EQ(resumes, 0);
}
