// The frame: step order (input, Start, physics steps, Update, routines, LateUpdate,
// rendering, GUI, end of frame), the clocks and the input facade.
#include "CoreFixture.h"

#include "platform/core/Input.h"
#include "platform/motion/Physics.h"
#include "platform/motion/Tween.h"
#include "platform/render/Render.h"
#include "platform/ui/UI.h"

using Strings = std::vector<std::string>;

// Records what the clocks and input read from inside the callbacks. FixedUpdate and Update share
// inStep, so its order is the order of the calls, while the deltas go to separate lists. Only
// LateUpdate and OnGUI write to the Journal, which keeps the expected lists of the order tests
// short.
class TimeProbe : public Component {
 public:
  std::vector<float> fixedDeltas, updateDeltas;
  std::vector<bool> inStep;
  bool sawPointerDown = false, sawW = false;
  void FixedUpdate() override {
    fixedDeltas.push_back(Time::DeltaTime());
    inStep.push_back(Time::InFixedStep());
  }
  void Update() override {
    updateDeltas.push_back(Time::DeltaTime());
    inStep.push_back(Time::InFixedStep());
    // Or-ed with the earlier value, so a press seen in one frame is not wiped out by a later frame
    // without one.
    sawPointerDown = sawPointerDown || Input::GetMouseButtonDown(0);
    sawW = sawW || Input::GetKeyDown(Key::W);
  }
  void OnGUI() override { Journal().push_back("probe.OnGUI"); }
  void LateUpdate() override { Journal().push_back("probe.LateUpdate"); }
};

TEST_F(CoreTest, RenderingComesAfterLateUpdateAndBeforeTheGuiPass) {
  // The line is 0.5 wide between LateUpdate and OnGUI only: the render list shows that.
  struct Painter : Component {
    LineRenderer* line = nullptr;
    void LateUpdate() override { line->width = 0.5f; }
    void OnGUI() override { line->width = 9; }
  };
  GameObject& object = GameObject::Create("P");
  LineRenderer& line = object.AddComponent<LineRenderer>();
  line.positions = {{0, 0, 5}, {1, 0, 5}};
  object.AddComponent<Painter>().line = &line;
  // A label left over from before the frame. Painter draws none, so if the engine did not clear
  // the list ahead of the GUI pass this one would show up in out.gui.
  engine.Gui().labels.push_back({});
  engine.SetRenderListWanted(true);
  const FrameOutput& out = engine.Frame(kStep);
  ASSERT_EQ(out.render.lines.size(), 1u);
  // The list holds the width as it was at rendering time. The component itself reads 9 by now,
  // because OnGUI ran afterwards.
  EXPECT_FLOAT_EQ(out.render.lines[0].width, 0.5f);
  EXPECT_FLOAT_EQ(line.width, 9.0f);
  EXPECT_TRUE(out.gui.empty()) << "the GUI pass starts from no labels";
  EXPECT_TRUE(engine.Gui().labels.empty());
}

TEST_F(CoreTest, DeltaTimeIsCappedRealTimeTimesScaleAndTheStepInsideSteps) {
  TimeProbe& p = GameObject::Create("P").AddComponent<TimeProbe>();
  Time::SetTimeScale(0.5f);
  engine.Frame(1.0f);  // a stall: counts as 1/3 s
  EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 1.0f / 3.0f);
  ASSERT_EQ(p.updateDeltas.size(), 1u);
  EXPECT_FLOAT_EQ(p.updateDeltas[0], 0.5f / 3.0f);
  // The cap comes first, then the scale: 1/3 s * 0.5 = 0.1667 s, which holds eight whole steps of
  // 0.02 s (0.16 s) and leaves about 0.0067 s over.
  EXPECT_EQ(p.fixedDeltas.size(), 8u) << "1/6 s of scaled time in 0.02 s steps";
  for (float d : p.fixedDeltas) EXPECT_FLOAT_EQ(d, 0.02f);
  // inStep has nine entries here: eight true from FixedUpdate and one false from Update.
  EXPECT_EQ(std::count(p.inStep.begin(), p.inStep.end(), true), 8);
  EXPECT_FALSE(Time::InFixedStep());
  EXPECT_THROW(Time::SetTimeScale(-1), std::invalid_argument);
  // The refused value must leave the scale set earlier in place.
  EXPECT_FLOAT_EQ(Time::TimeScale(), 0.5f);
}

TEST_F(CoreTest, LeftoverStepTimeCarriesIntoTheNextFrame) {
  TimeProbe& p = GameObject::Create("P").AddComponent<TimeProbe>();
  engine.Frame(kStep);  // Start frame: one step
  p.fixedDeltas.clear();
  // Frame by frame: 0.03 gives one step and leaves 0.01; 0.04 gives two and leaves nothing; 0.03
  // gives one and leaves 0.01. Dropping the remainder each time would give three steps, not four.
  engine.RunFrames(3, 0.03f);  // 0.09 s: four steps, 0.01 s left over
  EXPECT_EQ(p.fixedDeltas.size(), 4u);
  // Shorter than a step by itself; only with the 0.01 s carried over does it reach 0.02 s and run
  // the fifth.
  engine.Frame(0.01f);
  EXPECT_EQ(p.fixedDeltas.size(), 5u);
}

TEST_F(CoreTest, FrameInputIsWhatComponentsReadThatFrame) {
  TimeProbe& p = GameObject::Create("P").AddComponent<TimeProbe>();
  FrameInput in;
  in.pointerWentDown = true;
  in.pointerHeld = true;
  in.pointerPosition = {540, 1500};
  // The key set is indexed by the numeric value of the Key.
  in.keysDown.set(static_cast<size_t>(Key::W));
  engine.Frame(kStep, in);
  EXPECT_TRUE(p.sawPointerDown);
  EXPECT_TRUE(p.sawW);
  EXPECT_EQ(Input::PointerPosition(), (Vector2{540, 1500}));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButton(1)) << "only the primary pointer";
  // No input is passed, so this frame must read as one without presses rather than repeat the
  // last.
  engine.Frame(kStep);
  EXPECT_FALSE(Input::GetMouseButtonDown(0)) << "input lasts one frame";
  EXPECT_FALSE(Input::GetKeyDown(Key::W));
}

// Walks the values from 0 up to Key::Count, so the enum has to stay contiguous with Count last.
// The round trip also catches two keys sharing a name, since that name could map back to only one
// of them. Lookup is case-sensitive.
TEST(KeyNames, RoundTripEveryKeyAndRefuseUnknownNames) {
  for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
    Key k = static_cast<Key>(i);
    ASSERT_FALSE(KeyName(k).empty()) << i;
    EXPECT_EQ(KeyFromName(KeyName(k)), k) << KeyName(k);
  }
  EXPECT_EQ(KeyFromName("Space"), Key::Space);
  EXPECT_EQ(KeyFromName("7"), Key::Num7);
  EXPECT_EQ(KeyFromName("space"), std::nullopt);
  EXPECT_EQ(KeyFromName(""), std::nullopt);
}

TEST_F(CoreTest, FrameCountStartsAtZeroInTheFirstFrame) {
  std::vector<long long> seen;
  // Read during Update, so the count must not advance before the components of that frame have
  // run.
  GameObject::Create("P").AddComponent<Recorder>().onUpdate = [&](Recorder&) { seen.push_back(Time::FrameCount()); };
  engine.RunFrames(3, kStep);
  EXPECT_EQ(seen, (std::vector<long long>{0, 1, 2}));
}

// A second engine is current from its construction to its end; after it none is, until
// a scope names one again.
TEST_F(CoreTest, ANewEngineIsCurrentUntilItEndsAndAScopeNamesOne) {
  {
    Engine second{Strict()};
    EXPECT_EQ(&Engine::Current(), &second);
    {
      // A scope puts back the engine that was current before it, here the second one.
      Engine::Scope back(engine);
      EXPECT_EQ(&Engine::Current(), &engine);
    }
    EXPECT_EQ(&Engine::Current(), &second);
  }
  // Ending the second engine does not hand the place back to the fixture's engine, although that
  // one still exists.
  EXPECT_FALSE(Engine::HasCurrent());
  EXPECT_THROW(Engine::Current(), std::logic_error);
  Engine::Scope back(engine);
  EXPECT_EQ(&Engine::Current(), &engine);
}

namespace {
// Waits before it writes, so StartRoutine itself adds nothing to the Journal.
Routine NoteEachFrame() {
  for (;;) {
    co_await NextFrame{};
    Journal().push_back("routine");
  }
}
}  // namespace

TEST_F(CoreTest, TweensAdvanceAfterRoutinesAndBeforeLateUpdate) {
  TimeProbe& p = GameObject::Create("P").AddComponent<TimeProbe>();
  // Gets the probe's first frame out of the way, so the frame under test holds only the recurring
  // steps.
  engine.Frame(kStep);
  p.StartRoutine(NoteEachFrame());
  float value = 0;
  // Runs for 1 s, so it is still under way in the single short frame that follows.
  Tweens::To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 10.0f).OnUpdate([] { Journal().push_back("tween"); });
  Journal().clear();
  engine.Frame(kStep);
  EXPECT_EQ(Journal(), (Strings{"routine", "tween", "probe.LateUpdate", "probe.OnGUI"}));
}

namespace {
class StepMover : public Component {
 public:
  void FixedUpdate() override {
    Journal().push_back("mover.FixedUpdate");
    transform.SetPosition({0, 0, 0});  // onto the other box, before this step's overlap test
  }
  void OnTriggerEnter(BoxCollider&) override { Journal().push_back("mover.OnTriggerEnter"); }
};
Routine AfterSteps() {
  for (;;) {
    co_await WaitForFixedUpdate{};
    Journal().push_back("routine.AfterStep");
  }
}
}  // namespace

// The boxes start 10 apart, so the overlap exists only once FixedUpdate has moved the mover to the
// origin. An enter event in the same step, logged after the routine's entry, shows that the
// overlap test ran last.
TEST_F(CoreTest, PhysicsStepComesAfterFixedUpdateAndStepRoutines) {
  GameObject& box = GameObject::Create("Box");
  box.AddComponent<BoxCollider>();
  GameObject& mover = GameObject::Create("Mover");
  mover.transform.SetPosition({10, 0, 0});
  Rigidbody& body = mover.AddComponent<Rigidbody>();
  body.isKinematic = true;
  body.useGravity = false;
  mover.AddComponent<BoxCollider>().isTrigger = true;
  StepMover& m = mover.AddComponent<StepMover>();
  m.StartRoutine(AfterSteps());
  engine.Frame(kStep);
  EXPECT_EQ(Journal(), (Strings{"mover.FixedUpdate", "routine.AfterStep", "mover.OnTriggerEnter"}));
}
