// Routines: the first stretch runs inside StartRoutine; frame, seconds, real-time and
// physics-step waits resume at their place in the frame; routines end with their object.
#include "CoreFixture.h"

using Strings = std::vector<std::string>;

namespace {

// The log is passed as a pointer and must outlive the routine, since only the pointer is copied
// into the coroutine's frame. With waits = 0 the body meets no co_await and is finished before
// StartRoutine returns.
Routine Steps(std::vector<std::string>* log, int waits) {
  log->push_back("begin");
  for (int i = 0; i < waits; ++i) {
    co_await NextFrame{};
    // Read after the resume, so the entry names the frame that resumed the routine and not the one
    // that started it.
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

// Writes to two places: the log takes the delta time seen inside the step, the Journal takes the
// routine's place among the component callbacks.
Routine PhysicsWait(std::vector<std::string>* log) {
  co_await WaitForFixedUpdate{};
  log->push_back("step dt " + std::to_string(Time::DeltaTime()));
  Journal().push_back("routine.AfterStep");
}

// Has no end of its own, so it stops counting only when it is stopped or its component is disabled
// or destroyed.
Routine Forever(int* resumes) {
  for (;;) {
    co_await NextFrame{};
    ++*resumes;
  }
}

Routine Throws() {
  // Without this wait the exception would come out of the first stretch, inside StartRoutine, and
  // not out of a resume during a frame.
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
  // "frame 1" and "end" come from the same resume: after the second wait the loop is over and the
  // body runs to its end, so two frames are enough.
  EXPECT_EQ(log, (Strings{"begin", "frame 0", "frame 1", "end"}));
  EXPECT_FALSE(h.IsRunning());

  std::vector<std::string> instant;
  RoutineHandle done = r.StartRoutine(Steps(&instant, 0));
  EXPECT_EQ(instant, (Strings{"begin", "end"}));
  EXPECT_FALSE(done.IsRunning());
}

TEST_F(CoreTest, FrameWaitResumesAfterUpdateOfTheNextFrameNotTheSame) {
  Recorder& r = GameObject::Create("R").AddComponent<Recorder>();
  // This frame uses up the first-frame callbacks such as Start, so the journal compared below
  // holds only what every frame repeats.
  engine.Frame(kStep);
  Journal().clear();
  std::vector<std::string> log;
  r.onUpdate = [&](Recorder& self) {
    self.onUpdate = nullptr;
    // The lambda captures nothing and takes the log as a parameter. Parameters are copied into the
    // coroutine's frame, while captures would stay in the closure, a temporary that is gone by the
    // time the routine resumes.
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
  // Pins the place of frame waits in the frame: after Update and before LateUpdate.
  EXPECT_EQ(Journal(), (Strings{"R.FixedUpdate", "R.Update", "routine.Resumed", "R.LateUpdate"}));
}

struct WaitCase {
  const char* what;
  float seconds;
  bool realtime;
  // Set before the routine starts, so one scale holds for the whole wait; 0 means paused.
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
  // Inside the step DeltaTime reads the step length, not the length of the frame. The expected
  // text goes through the same float formatting, so the strings can be compared exactly.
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
  // A frame of about 0.0167 s is shorter than a step of 0.02 s, so some frames run no step: one
  // second gives 60 updates but 1 / 0.02 = 50 steps. The count is exact, so time left over from a
  // frame has to be carried into the next.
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
  // Checked before any further frame: the routine ends within SetActive itself, not at its next
  // turn to resume.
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
  // The routine needs its own handle, which exists only once StartRoutine has returned. The shared
  // object is made first, passed in empty and filled by the assignment.
  auto handle = std::make_shared<RoutineHandle>();
  int after = 0;
  *handle = r.StartRoutine([](std::shared_ptr<RoutineHandle> self, int* afterStop) -> Routine {
    // This wait lets the assignment to the shared handle happen before the body uses it; a Stop in
    // the first stretch would still find the empty handle.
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
  // With strict off, the exception has to end up in the log and not come out of engine.Frame,
  // where it would fail the test. Restart comes before any object is made because objects go with
  // their engine.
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
  // Each routine resumed once before the stop; the two frames after it add nothing.
  EXPECT_EQ(a + b, 2);
  EXPECT_FALSE(ha.IsRunning() || hb.IsRunning());
}

// Starts a routine from both callbacks that run while the component is going. Forever runs at once
// to its first wait, so a routine that was kept would be left waiting for a component that no
// longer exists.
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
  // The object goes in the first of these frames; the other two would show a routine that had
  // outlived it.
  engine.RunFrames(3, kStep);
  EXPECT_EQ(resumes, 0);
}

// --- many routines in one wait list ---------------------------------------------------------

namespace {

// Counts its resumes; on its first resume it stops another routine (through its handle).
Routine CountAndStop(int* resumes, std::shared_ptr<RoutineHandle> victim, bool fixed) {
  for (;;) {
    if (fixed)
      co_await WaitForFixedUpdate{};
    else
      co_await NextFrame{};
    // Counted before the stop, so a routine that stops itself still has this resume in its total.
    ++*resumes;
    if (victim) {
      victim->Stop();
      // Makes the stop a one-time act; later resumes only count.
      victim.reset();
    }
  }
}

}  // namespace

// Indexes follow the order in which the routines are started, and the expected counts rely on the
// walk resuming them in that order.
struct StopCase {
  const char* what;
  bool fixed;   // the physics-step list instead of the frame list
  int stopper;  // index of the routine that stops another on its first resume
  int victim;   // index of the routine it stops
  int victimResumes;  // resumes of the victim, in all
};

class RoutineStopInWalkTest : public CoreTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RoutineStopInWalkTest, StoppingOneDuringTheWalkLeavesTheOthersResumingEveryFrame) {
  const StopCase& c = GetParam();
  constexpr int kCount = 6;
  int resumes[kCount] = {};
  std::vector<std::shared_ptr<RoutineHandle>> handles;
  // All handles are made before any routine starts, so a stopper can be given the handle of a
  // victim that starts after it (stopper 1, victim 4). Each is filled by the time the first frame
  // resumes anything.
  for (int i = 0; i < kCount; ++i) handles.push_back(std::make_shared<RoutineHandle>());
  for (int i = 0; i < kCount; ++i) {
    Recorder& r = GameObject::Create("R" + std::to_string(i)).AddComponent<Recorder>();
    *handles[static_cast<size_t>(i)] =
        r.StartRoutine(CountAndStop(&resumes[i], i == c.stopper ? handles[static_cast<size_t>(c.victim)] : nullptr,
                                    c.fixed));
  }
  // A frame of kStep holds one physics step, so survivors reach 4 in the frame list and in the
  // physics-step list alike.
  engine.RunFrames(4, kStep);
  for (int i = 0; i < kCount; ++i) {
    if (i == c.victim) {
      EXPECT_EQ(resumes[i], c.victimResumes) << c.what;
      EXPECT_FALSE(handles[static_cast<size_t>(i)]->IsRunning()) << c.what;
    } else {
      // Taking an entry out during the walk must neither skip a neighbour (3) nor resume one twice
      // (5).
      EXPECT_EQ(resumes[i], 4) << c.what << ": routine " << i;
      EXPECT_TRUE(handles[static_cast<size_t>(i)]->IsRunning()) << c.what << ": routine " << i;
    }
  }
}

// The victim's count depends on whether its turn came before the stop in the first frame. With
// stopper 1 and victim 4 the walk has not reached 4 yet, so it stays at 0; with stopper 4 and
// victim 1 the victim has already had its turn and ends at 1.
INSTANTIATE_TEST_SUITE_P(
    Walk, RoutineStopInWalkTest,
    ::testing::Values(StopCase{"a later one: never resumed", false, 1, 4, 0},
                      StopCase{"the next one: never resumed", false, 2, 3, 0},
                      StopCase{"an earlier one: resumed once before", false, 4, 1, 1},
                      StopCase{"the first one, stopped by the last", false, 5, 0, 1},
                      StopCase{"itself: counted once", false, 3, 3, 1},
                      StopCase{"physics step, a later one", true, 0, 5, 0},
                      StopCase{"physics step, an earlier one", true, 5, 2, 1}));

TEST_F(CoreTest, MixedWaitsInOneListKeepTheirOwnDeadlinesWhileOthersComeAndGo) {
  // Seconds waits that stay in the list stay due at their own time, while frame waits
  // around them resume, end and start again.
  Recorder& r = GameObject::Create("R").AddComponent<Recorder>();
  // Both the scaled and the real-time wait add to slow, so its value tells how many of the two are
  // due so far.
  int slow = 0, fast = 0, quick = 0;
  r.StartRoutine(Wait(0.5f, false, &slow));
  r.StartRoutine(Forever(&fast));
  RoutineHandle shortLived = r.StartRoutine(Forever(&quick));
  r.StartRoutine(Wait(0.25f, true, &slow));
  int cancelled = 0;
  RoutineHandle moved = r.StartRoutine(Wait(0.35f, false, &cancelled));  // moves down the list as the others go
  // At 0.2 s no timed wait is due yet. The one of 0.35 s would finish in the fourth frame, so
  // stopping it here and running past that point shows that it was really cancelled.
  engine.RunFrames(2, 0.1f);
  shortLived.Stop();
  moved.Stop();
  std::vector<std::string> instant;
  r.StartRoutine(Steps(&instant, 0));  // ends inside StartRoutine
  engine.RunFrames(2, 0.1f);
  EXPECT_EQ(slow, 1) << "the real-time wait of 0.25 s is due after three frames of 0.1 s";
  engine.RunFrames(1, 0.1f);
  EXPECT_EQ(slow, 2) << "the scaled wait of 0.5 s after five";
  EXPECT_EQ(fast, 5);
  EXPECT_EQ(quick, 2);
  EXPECT_EQ(cancelled, 0) << "stopped while it waited";
  EXPECT_FALSE(moved.IsRunning());
}

TEST_F(CoreTest, RoutineStartedFromAResumedRoutineFirstResumesNextFrame) {
  Recorder& r = GameObject::Create("R").AddComponent<Recorder>();
  int inner = 0;
  int outer = 0;
  r.StartRoutine([](Recorder* owner, int* outerCount, int* innerCount) -> Routine {
    co_await NextFrame{};
    ++*outerCount;
    owner->StartRoutine(Forever(innerCount));
    co_await NextFrame{};
    ++*outerCount;
  }(&r, &outer, &inner));
  engine.Frame(kStep);
  EXPECT_EQ(outer, 1);
  // If the walk also took in entries added while it runs, inner would already be 1 here and 3 at
  // the end.
  EXPECT_EQ(inner, 0) << "its first wait began in this frame";
  engine.RunFrames(2, kStep);
  EXPECT_EQ(outer, 2);
  EXPECT_EQ(inner, 2);
}

TEST_F(CoreTest, DeactivatingAnotherObjectFromARoutineEndsItsWaitingRoutines) {
  GameObject& first = GameObject::Create("First");
  GameObject& second = GameObject::Create("Second");
  int a = 0, b = 0, c = 0;
  // The start order is the point of this test: b, the stopper, then c. Both counting routines
  // belong to the second object, one on each side of the entry that is being resumed when the
  // object is deactivated.
  RoutineHandle hb = second.AddComponent<Recorder>().StartRoutine(Forever(&b));
  first.AddComponent<Recorder>().StartRoutine([](GameObject* other, int* count) -> Routine {
    co_await NextFrame{};
    ++*count;
    other->SetActive(false);
    for (;;) {
      co_await NextFrame{};
      ++*count;
    }
  }(&second, &a));
  RoutineHandle hc = second.AddComponent<Recorder>().StartRoutine(Forever(&c));  // after the stopper
  engine.RunFrames(3, kStep);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 1) << "resumed before the stopper in the first frame";
  EXPECT_EQ(c, 0) << "ended before its turn";
  EXPECT_FALSE(hb.IsRunning() || hc.IsRunning());
}

TEST_F(CoreTest, EngineEndsWaitingRoutinesAndFreesTheirFrames) {
  // A local of the routine's frame tells when the frame is freed.
  auto token = std::make_shared<int>(0);
  // Once token is reset, the held parameters in the two coroutine frames are the only owners, so
  // watch expires exactly when both frames are freed.
  std::weak_ptr<int> watch = token;
  RoutineHandle fixedWait, frameWait;
  Recorder& r = GameObject::Create("R").AddComponent<Recorder>();
  fixedWait = r.StartRoutine([]([[maybe_unused]] std::shared_ptr<int> held) -> Routine {
    for (;;) co_await WaitForFixedUpdate{};
  }(token));
  frameWait = r.StartRoutine([]([[maybe_unused]] std::shared_ptr<int> held) -> Routine {
    // Far longer than the one frame run below, so the routine is still suspended when its engine
    // ends.
    for (;;) co_await WaitForSeconds{100};
  }(token));
  token.reset();
  engine.Frame(kStep);
  EXPECT_FALSE(watch.expired());
  Restart(Strict());
  EXPECT_TRUE(watch.expired()) << "both frames freed with their engine";
  // The handles outlive the engine and must still be able to answer.
  EXPECT_FALSE(fixedWait.IsRunning() || frameWait.IsRunning());
}

namespace {

Routine StepLoop(std::vector<std::string>* log) {
  for (int i = 0; i < 50; ++i) {  // bounded, so a scheduler that spins fails instead of hanging
    co_await WaitForFixedUpdate{};
    log->push_back("step");
  }
}

class StartsStepLoopInFixedUpdate : public Component {
 public:
  std::vector<std::string>* log = nullptr;
  bool begun = false;
  void FixedUpdate() override {
    // Logged before the check of begun, so every step leaves an entry while only the first one
    // starts the routine.
    log->push_back("FixedUpdate");
    if (begun) return;
    begun = true;
    StartRoutine(StepLoop(log));
  }
};

}  // namespace

TEST_F(CoreTest, PhysicsStepWaitsResumeOncePerStepAndFromFixedUpdateInThatStep) {
  std::vector<std::string> log;
  GameObject::Create("S").AddComponent<StartsStepLoopInFixedUpdate>().log = &log;
  engine.Frame(3 * kStep);  // three physics steps in one frame
  // A wait begun in FixedUpdate resumes in that same step, unlike a frame wait, which needs the
  // next frame. The loop waits again at once, but that new wait belongs to the next step;
  // otherwise several "step" entries would stand in a row.
  EXPECT_EQ(log, (Strings{"FixedUpdate", "step", "FixedUpdate", "step", "FixedUpdate", "step"}));
  log.clear();
  engine.Frame(kStep);
  EXPECT_EQ(log, (Strings{"FixedUpdate", "step"}));
}

// Routine slots are reused once their routines end: a handle kept from an earlier use of a
// slot tells its own routine apart from the one that runs there now, and stopping it
// leaves the new one alone.
TEST_F(CoreTest, AHandleOfAnEndedRoutineIgnoresTheRoutineThatReusedItsSlot) {
  Recorder& r = GameObject::Create("R").AddComponent<Recorder>();
  int first = 0, second = 0;
  RoutineHandle old = r.StartRoutine(Forever(&first));
  old.Stop();
  RoutineHandle reused = r.StartRoutine(Forever(&second));
  EXPECT_FALSE(old.IsRunning());
  EXPECT_TRUE(reused.IsRunning());
  old.Stop();
  engine.RunFrames(3, kStep);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 3) << "the stale handle's Stop did not reach the routine in its old slot";
  EXPECT_TRUE(reused.IsRunning());
  EXPECT_TRUE(r.RunsRoutines());
  reused.Stop();
  EXPECT_FALSE(r.RunsRoutines());
}

// A handle may be kept past its engine: the routine ended with the engine, and asking or
// stopping through the handle then is harmless (also while another engine runs).
TEST(RoutineHandles, AHandleOutlivesItsEngine) {
  RoutineHandle kept, ended;
  int resumes = 0;
  {
    Engine first(StrictEngineConfig());
    Recorder& r = GameObject::Create("R").AddComponent<Recorder>();
    kept = r.StartRoutine(Forever(&resumes));
    ended = r.StartRoutine(Forever(&resumes));
    ended.Stop();
    first.RunFrames(2, 0.02f);
    EXPECT_TRUE(kept.IsRunning());
  }
  EXPECT_EQ(resumes, 2);
  EXPECT_FALSE(kept.IsRunning());
  EXPECT_FALSE(ended.IsRunning());
  Engine second(StrictEngineConfig());
  Recorder& other = GameObject::Create("Other").AddComponent<Recorder>();
  int others = 0;
  RoutineHandle running = other.StartRoutine(Forever(&others));
  kept.Stop();
  ended.Stop();
  second.RunFrames(2, 0.02f);
  EXPECT_EQ(others, 2);
  EXPECT_TRUE(running.IsRunning());
}

namespace {
using Log = std::vector<std::string>;

Routine TimedThenEveryFrame(Log* log, std::string name, float seconds) {
  co_await WaitForSeconds{seconds};
  for (;;) {
    log->push_back(name);
    co_await NextFrame{};
  }
}
Routine EveryFrame(Log* log, std::string name) {
  for (;;) {
    co_await NextFrame{};
    log->push_back(name);
  }
}
Routine TimedTwice(Log* log, std::string name, float seconds) {
  co_await WaitForSeconds{seconds};
  log->push_back(name);
  co_await WaitForSeconds{0};
  log->push_back(name + "0");
}
Routine RealTimed(Log* log, std::string name, float seconds) {
  co_await WaitForSecondsRealtime{seconds};
  log->push_back(name);
}

// Starts a routine from its Update in one frame, before that frame's routine step.
class StartsInUpdate : public Component {
 public:
  Log* log = nullptr;
  long long frame = -1;
  void Update() override {
    if (Time::FrameCount() == frame) StartRoutine(EveryFrame(log, "D"));
  }
};
}  // namespace

// Routines resume in the order their waits began, whatever each waits for: a timer that is
// due resumes before a frame wait made after it, and timers due together resume in the
// order they were started, not by deadline. A routine that waits for the next frame again
// keeps its turn; one that began to wait in this frame's Update comes before those that
// wait again in the routine step.
TEST_F(CoreTest, RoutinesResumeInTheOrderTheirWaitsBegan) {
  GameObject& o = GameObject::Create("O");
  Recorder& r = o.AddComponent<Recorder>();
  Log log;
  r.StartRoutine(TimedThenEveryFrame(&log, "A", 0.05f));
  r.StartRoutine(EveryFrame(&log, "B"));
  r.StartRoutine(TimedTwice(&log, "C", 0.03f));
  r.StartRoutine(RealTimed(&log, "R", 0.03f));
  StartsInUpdate& starter = o.AddComponent<StartsInUpdate>();
  starter.log = &log;
  starter.frame = 4;  // the fifth frame
  const std::vector<Log> expected = {
      {"B"},            // 0.02 s
      {"C", "R", "B"},  // 0.04 s: both timers due, in the order they were started
      {"A", "C0", "B"}, // 0.06 s: A waited longer than C's second wait, whose deadline is earlier
      {"A", "B"},
      {"A", "B"},       // D waits from this frame's Update
      {"D", "A", "B"},
      {"D", "A", "B"},
  };
  for (std::size_t frame = 0; frame < expected.size(); ++frame) {
    log.clear();
    engine.Frame(kStep);
    EXPECT_EQ(log, expected[frame]) << "frame " << frame;
  }
  EXPECT_EQ(engine.TakeCensus().routines, 3u);
}

namespace {
Routine StopsTheClock(Log* log) {
  co_await NextFrame{};
  log->push_back("stop");
  Time::SetTimeScale(0);
}
}  // namespace

// A routine that stops the clock in the routine step holds back the timers after it in
// that step: they resume once the clock runs again.
TEST_F(CoreTest, StoppingTheClockInTheRoutineStepHoldsBackTheTimersAfterIt) {
  Recorder& r = GameObject::Create("R").AddComponent<Recorder>();
  Log log;
  r.StartRoutine(StopsTheClock(&log));
  r.StartRoutine(RealTimed(&log, "real", 0.01f));
  r.StartRoutine(TimedTwice(&log, "scaled", 0.01f));
  engine.Frame(kStep);
  EXPECT_EQ(log, (Log{"stop", "real"}));
  engine.RunFrames(3, kStep);
  EXPECT_EQ(log, (Log{"stop", "real"}));
  Time::SetTimeScale(1);
  engine.Frame(kStep);
  EXPECT_EQ(log, (Log{"stop", "real", "scaled"}));
}

// Timers of one length made one after another, some stopped (the newest among them), and a
// shorter one made last: each resumes at its own deadline, those due together in the order
// their waits began.
TEST_F(CoreTest, TimersMadeInAndOutOfDeadlineOrderResumeAtTheirDeadlines) {
  Recorder& r = GameObject::Create("R").AddComponent<Recorder>();
  Log log;
  std::vector<RoutineHandle> handles;
  for (const char* name : {"a", "b", "c", "d"}) handles.push_back(r.StartRoutine(RealTimed(&log, name, 0.05f)));
  handles[1].Stop();
  handles[3].Stop();
  r.StartRoutine(RealTimed(&log, "e", 0.05f));   // after a stopped one, in deadline order
  r.StartRoutine(RealTimed(&log, "short", 0.01f));  // out of deadline order
  r.StartRoutine(RealTimed(&log, "f", 0.05f));
  engine.Frame(kStep);
  EXPECT_EQ(log, (Log{"short"}));
  engine.Frame(kStep);
  EXPECT_EQ(log, (Log{"short"}));
  engine.Frame(kStep);  // 0.06 s
  EXPECT_EQ(log, (Log{"short", "a", "c", "e", "f"}));
  EXPECT_EQ(engine.TakeCensus().routines, 0u);
}
