// Lifecycle order, Start of objects made mid-frame, activation in the hierarchy, destroy
// timing and handles, and exceptions escaping callbacks.
#include "CoreFixture.h"

#include "platform/core/Scene.h"

using Strings = std::vector<std::string>;

// Throws from every Update. The non-strict test looks for this message in the log, so the text
// must stay the same in both places.
class Thrower : public Component {
 public:
  void Update() override { throw std::runtime_error("wallet count went negative"); }
};

// Waking belongs to AddComponent, while Start waits for the frame. Inside the frame each phase
// covers all components, in the order they were added, before the next phase begins.
TEST_F(CoreTest, CreationWakesEachComponentThenStartsBeforeTheFirstStepAndUpdate) {
  GameObject& a = GameObject::Create("A");
  Recorder& first = a.AddComponent<Recorder>();
  first.label = "A1";
  Recorder& second = a.AddComponent<Recorder>();
  second.label = "A2";
  // Labels are set after construction, so the Awake/OnEnable already recorded read "A".
  EXPECT_EQ(Journal(), (Strings{"A.Awake", "A.OnEnable", "A.Awake", "A.OnEnable"}));
  Journal().clear();

  engine.Frame(kStep);
  EXPECT_EQ(Journal(), (Strings{"A1.Start", "A2.Start", "A1.FixedUpdate", "A2.FixedUpdate", "A1.Update", "A2.Update",
                                "A1.LateUpdate", "A2.LateUpdate"}));
  Journal().clear();
  engine.Frame(kStep);
  // Only the second frame is in the journal here, so a repeated Start would be counted.
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "A1.Start"), 0) << "Start runs once";
}

TEST_F(CoreTest, ObjectCreatedDuringUpdateWakesAtOnceAndStartsNextFrame) {
  GameObject& spawner = GameObject::Create("Spawner");
  Recorder& r = spawner.AddComponent<Recorder>();
  r.onUpdate = [](Recorder& self) {
    // Makes the hook run once; otherwise the second frame would create another "Child", whose
    // entries would mix with those of the first under the same name.
    self.onUpdate = nullptr;
    GameObject::Create("Child").AddComponent<Recorder>();
  };
  engine.Frame(kStep);
  // Awake and OnEnable come from AddComponent itself, in the middle of Update; the rest of that
  // frame passes the new component by.
  EXPECT_EQ(JournalOf("Child"), (Strings{"Child.Awake", "Child.OnEnable"})) << "no Start or Update in its first frame";
  engine.Frame(kStep);
  EXPECT_EQ(JournalOf("Child"),
            (Strings{"Child.Awake", "Child.OnEnable", "Child.Start", "Child.FixedUpdate", "Child.Update", "Child.LateUpdate"}));
}

TEST_F(CoreTest, ObjectCreatedInStartStartsNextFrame) {
  // The new component appears while Starts are being run, and that same round must not pick it up.
  GameObject::Create("Maker").AddComponent<Recorder>().onStart = [](Recorder&) {
    GameObject::Create("Made").AddComponent<Recorder>();
  };
  engine.Frame(kStep);
  EXPECT_EQ(JournalOf("Made"), (Strings{"Made.Awake", "Made.OnEnable"}));
  engine.Frame(kStep);
  // Third entry, right after the Awake and OnEnable of the frame before.
  EXPECT_EQ(JournalOf("Made").at(2), "Made.Start");
}

TEST_F(CoreTest, DisabledComponentAwakesButStartsOnlyOnceEnabled) {
  GameObject& o = GameObject::Create("O");
  Recorder& r = o.AddComponent<Recorder>();
  // Too late to prevent waking: AddComponent has already called Awake and OnEnable, so disabling
  // adds an OnDisable, and only Start is held back.
  r.SetEnabled(false);
  engine.Frame(kStep);
  EXPECT_EQ(Journal(), (Strings{"O.Awake", "O.OnEnable", "O.OnDisable"}));
  Journal().clear();
  r.SetEnabled(true);
  engine.Frame(kStep);
  // Awake is not repeated. The Start that was held back comes in the first frame in which the
  // component is enabled, ahead of its first step.
  EXPECT_EQ(Journal(), (Strings{"O.OnEnable", "O.Start", "O.FixedUpdate", "O.Update", "O.LateUpdate"}));
}

TEST_F(CoreTest, ActivationFollowsTheHierarchy) {
  GameObject& parent = GameObject::Create("P");
  GameObject& child = GameObject::Create("C");
  child.transform.SetParent(&parent.transform);
  parent.AddComponent<Recorder>();
  child.AddComponent<Recorder>();
  // Gets Start out of the way, so that later entries come from activation alone.
  engine.Frame(kStep);
  Journal().clear();

  parent.SetActive(false);
  EXPECT_FALSE(child.ActiveInHierarchy());
  // The child's own flag is untouched; only its state in the hierarchy follows the parent.
  EXPECT_TRUE(child.ActiveSelf());
  // The parent is told before its child.
  EXPECT_EQ(Journal(), (Strings{"P.OnDisable", "C.OnDisable"}));
  Journal().clear();

  child.SetActive(false);  // inside an inactive parent: nothing to notify
  parent.SetActive(true);
  EXPECT_TRUE(parent.ActiveInHierarchy());
  EXPECT_FALSE(child.ActiveInHierarchy());
  // The child stays silent because its own flag is now off, although its parent is active again.
  EXPECT_EQ(Journal(), (Strings{"P.OnEnable"}));
  Journal().clear();

  child.SetActive(true);
  EXPECT_EQ(Journal(), (Strings{"C.OnEnable"}));
  engine.Frame(kStep);
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "C.Update"), 1);
}

TEST_F(CoreTest, ObjectThatNeverWokeGetsAwakeOnFirstActivation) {
  GameObject& parent = GameObject::Create("P");
  // Must come before the child gets its Recorder: added under an active parent, the component
  // would wake at once.
  parent.SetActive(false);
  GameObject& child = GameObject::Create("C");
  child.transform.SetParent(&parent.transform);
  child.AddComponent<Recorder>();
  engine.Frame(kStep);
  EXPECT_TRUE(Journal().empty()) << "no callback on an object inactive since creation";
  parent.SetActive(true);
  // The first activation brings the Awake that was held back, followed by OnEnable, both inside
  // the SetActive call.
  EXPECT_EQ(Journal(), (Strings{"C.Awake", "C.OnEnable"}));
  engine.Frame(kStep);
  // Start still waits for a frame, even though Awake came late.
  EXPECT_EQ(Journal().at(2), "C.Start");
}

TEST_F(CoreTest, InactiveObjectGetsNoUpdates) {
  GameObject& o = GameObject::Create("O");
  o.AddComponent<Recorder>();
  // Runs Start and one full round first, so the silence checked below comes from the deactivation
  // and not from a component that never started.
  engine.Frame(kStep);
  o.SetActive(false);
  Journal().clear();
  engine.RunFrames(3, kStep);
  EXPECT_TRUE(Journal().empty());
}

// Update follows the order in which the components were added: Inner, Killer, Victim. The mark
// therefore falls between Inner's Update and Victim's, and the two journals differ by just that
// entry.
TEST_F(CoreTest, DestroyedObjectHandleStaysTrueUntilTheEndOfTheFrame) {
  GameObject& victim = GameObject::Create("Victim");
  GameObject& child = GameObject::Create("Inner");
  child.transform.SetParent(&victim.transform);
  Recorder& childRecorder = child.AddComponent<Recorder>();
  Ref<GameObject> handle(victim);
  Ref<Recorder> childHandle(childRecorder);
  bool seenDuringFrame = false;

  Recorder& killer = GameObject::Create("Killer").AddComponent<Recorder>();
  victim.AddComponent<Recorder>();  // created after the killer: its Update would come later
  // Start runs here, so the frame under test holds only steps, updates and destruction.
  engine.Frame(kStep);
  Journal().clear();
  killer.onUpdate = [&](Recorder& self) {
    self.onUpdate = nullptr;
    Destroy(*handle);
    // Destroy only marks: in the same callback the handle is still true and can be followed to
    // read the mark.
    seenDuringFrame = static_cast<bool>(handle) && handle->IsDestroyMarked();
  };
  engine.Frame(kStep);

  EXPECT_TRUE(seenDuringFrame);
  EXPECT_FALSE(handle);
  EXPECT_FALSE(childHandle) << "children go with their parent";
  EXPECT_EQ(JournalOf("Victim"), (Strings{"Victim.FixedUpdate", "Victim.OnDisable", "Victim.OnDestroy"}))
      << "marked in Update: no Update or LateUpdate after the mark";
  EXPECT_EQ(JournalOf("Inner"), (Strings{"Inner.FixedUpdate", "Inner.Update", "Inner.OnDisable", "Inner.OnDestroy"}))
      << "made before the killer, so updated before the mark; no LateUpdate after it";
  try {
    // The object is gone, so following the handle must throw before anything is written.
    handle->name = "x";
    FAIL() << "dereferencing a destroyed object must throw";
  } catch (const MissingReferenceError& e) {
    // The message still gives the type and name of the object, though it no longer exists.
    EXPECT_NE(std::string(e.what()).find("GameObject 'Victim'"), std::string::npos) << e.what();
  }
}

TEST_F(CoreTest, NeverSetHandleThrowsTellingWhereToSetIt) {
  // Empty from the start, which the message must tell apart from a handle whose object was
  // destroyed.
  Ref<Transform> empty;
  EXPECT_FALSE(empty);
  try {
    (void)empty->Position();
    FAIL();
  } catch (const MissingReferenceError& e) {
    EXPECT_NE(std::string(e.what()).find("never set"), std::string::npos) << e.what();
  }
}

TEST_F(CoreTest, DestroyingAComponentLeavesTheObject) {
  GameObject& o = GameObject::Create("O");
  Recorder& r = o.AddComponent<Recorder>();
  Ref<Recorder> handle(r);
  Destroy(r);
  // Only marked so far; the component goes at the end of the next frame.
  EXPECT_TRUE(handle);
  engine.Frame(kStep);
  EXPECT_FALSE(handle);
  EXPECT_EQ(o.GetComponent<Recorder>(), nullptr);
  // What remains is the Transform, which counts as a component.
  EXPECT_EQ(o.Components().size(), 1u);
  EXPECT_EQ(Journal(), (Strings{"O.Awake", "O.OnEnable", "O.OnDisable", "O.OnDestroy"})) << "marked: not even Start";
  // The Transform cannot be taken from its object; the request is refused at once.
  EXPECT_THROW(Destroy(o.transform), std::invalid_argument);
}

TEST_F(CoreTest, DelayedDestroyCountsScaledSeconds) {
  GameObject& o = GameObject::Create("O");
  Ref<GameObject> handle(o);
  Destroy(o, 0.1f);
  // Four frames of 0.02 s bring the clock to 0.08 s.
  engine.RunFrames(4, kStep);
  EXPECT_TRUE(handle) << "0.08 s of 0.1 s";
  Time::SetTimeScale(0);
  // 0.4 s of real time, well past the delay, but nothing at scale 0.
  engine.RunFrames(20, kStep);
  EXPECT_TRUE(handle) << "scaled time stands still";
  Time::SetTimeScale(1);
  // The fifth scaled frame reaches 0.1 s, and the object goes at its end.
  engine.Frame(kStep);
  EXPECT_FALSE(handle);
}

TEST_F(CoreTest, NonStrictEngineLogsAnEscapedExceptionAndGoesOn) {
  EngineConfig relaxed = Strict();
  relaxed.strict = false;
  // The fixture starts strict, so the relaxed setting needs a restart before any object is made.
  Restart(relaxed);

  // Made before "After", so its exception escapes first and the later Update shows that the round
  // went on.
  GameObject::Create("Broken").AddComponent<Thrower>();
  GameObject::Create("After").AddComponent<Recorder>();
  engine.Frame(kStep);
  engine.Frame(kStep);
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "After.Update"), 2) << "the next callback still runs";
  int lines = 0;
  // The line must name the callback, the component type, the object and the exception's own text.
  for (const auto& l : Debug::Captured())
    if (l.find("Exception in Update of Thrower on 'Broken': wallet count went negative") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 2) << "one line per escaped exception";
}

TEST_F(CoreTest, StrictEngineRethrowsAfterTheFramesBookkeeping) {
  GameObject& broken = GameObject::Create("Broken");
  broken.AddComponent<Thrower>();
  Ref<GameObject> doomed(GameObject::Create("Doomed"));
  // Marked before the frame, so its removal falls due at the end of the very frame that throws.
  Destroy(*doomed);
  GameObject::Create("After").AddComponent<Recorder>();
  EXPECT_THROW(engine.Frame(kStep), std::runtime_error);
  EXPECT_FALSE(doomed) << "the end of the frame still ran";
  // LateUpdate follows the failed Update, so the frame was finished before the exception left it.
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "After.LateUpdate"), 1);
  // The count moved on from 0, so a caller that catches the exception can run the next frame as
  // usual.
  EXPECT_EQ(Time::FrameCount(), 1);
}

TEST_F(CoreTest, LookupsSkipInactiveAndMarkedObjects) {
  GameObject& a = GameObject::Create("Target");
  a.tag = "Player";
  GameObject& b = GameObject::Create("Target");
  b.tag = "Player";
  Recorder& ra = a.AddComponent<Recorder>();
  Recorder& rb = b.AddComponent<Recorder>();
  // Both objects match; the one created first is found.
  EXPECT_EQ(GameObject::Find("Target"), &a);
  EXPECT_EQ(FindObjectOfType<Recorder>(), &ra);
  a.SetActive(false);
  EXPECT_EQ(GameObject::Find("Target"), &b);
  EXPECT_EQ(GameObject::FindWithTag("Player"), &b);
  EXPECT_EQ(FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{&rb}));
  // The argument asks for inactive objects too, and the order is still that of creation.
  EXPECT_EQ(FindObjectsOfType<Recorder>(true), (std::vector<Recorder*>{&ra, &rb}));
  // No frame runs after this, so the object still exists; the mark alone hides it from both
  // lookups.
  Destroy(b);
  EXPECT_EQ(GameObject::FindWithTag("Player"), nullptr);
  EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
}

TEST_F(CoreTest, LayersAreNamedByTheProjectFile) {
  GameObject& o = GameObject::Create("O");
  o.SetLayer("SnakeFood");
  EXPECT_EQ(o.LayerName(), "SnakeFood");
  // The object stores the index, and the project's list of layers maps it to the name.
  EXPECT_EQ(o.layer, engine.Project().LayerIndex("SnakeFood"));
  // A name the project does not list is an error, not a new layer.
  EXPECT_THROW(o.SetLayer("NoSuchLayer"), DataError);
}

TEST_F(CoreTest, ComponentsCannotBeBuiltOutsideAnObject) {
  // The base constructor refuses to run unless an object is adding the component.
  EXPECT_THROW(Recorder{}, std::logic_error);
}

// Moves that change whether an object is active in the hierarchy notify it like SetActive.
struct ActivityCase {
  const char* what;
  // A plain function pointer, so the cases below can use only lambdas without captures; the
  // arguments are the object, the inactive parent and the active one.
  void (*act)(GameObject& object, GameObject& asleepParent, GameObject& awakeParent);
  // The entries of "O" alone, made by the move itself, since no frame runs between the move and
  // the check.
  Strings expect;
  bool activeAfter;
};

// Each case starts with the object active, started, and under the active parent.
class ActivityTest : public CoreTest, public ::testing::WithParamInterface<ActivityCase> {};

TEST_P(ActivityTest, NotifiesOnlyRealChanges) {
  const ActivityCase& c = GetParam();
  GameObject& asleep = GameObject::Create("Asleep");
  asleep.SetActive(false);
  GameObject& awake = GameObject::Create("Awake");
  GameObject& object = GameObject::Create("O");
  object.transform.SetParent(&awake.transform);
  object.AddComponent<Recorder>();
  // Lets Start and the first round pass, so the cleared journal shows only what the move causes.
  engine.Frame(kStep);
  Journal().clear();
  c.act(object, asleep, awake);
  EXPECT_EQ(JournalOf("O"), c.expect) << c.what;
  EXPECT_EQ(object.ActiveInHierarchy(), c.activeAfter) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Moves, ActivityTest,
    ::testing::Values(
        ActivityCase{"under an inactive parent", [](GameObject& o, GameObject& s, GameObject&) { o.transform.SetParent(&s.transform); },
                     {"O.OnDisable"}, false},
        ActivityCase{"to the top level", [](GameObject& o, GameObject&, GameObject&) { o.transform.SetParent(nullptr); }, {}, true},
        ActivityCase{"there and back",
                     [](GameObject& o, GameObject& s, GameObject& a) {
                       o.transform.SetParent(&s.transform);
                       // Each move changes the state by itself, so both are reported even though
                       // the object ends where it began.
                       o.transform.SetParent(&a.transform);
                     },
                     {"O.OnDisable", "O.OnEnable"}, true},
        ActivityCase{"self inactive, then under an inactive parent, then active again",
                     [](GameObject& o, GameObject& s, GameObject&) {
                       o.SetActive(false);
                       // The object is already inactive by its own flag, so the new parent changes
                       // nothing and no second OnDisable is sent.
                       o.transform.SetParent(&s.transform);
                       // Its own flag is on again, but the parent keeps it inactive, so there is
                       // no OnEnable.
                       o.SetActive(true);
                     },
                     {"O.OnDisable"}, false},
        ActivityCase{"parent toggled twice", [](GameObject&, GameObject&, GameObject& a) {
                       // The object itself is never touched here; it is told because its parent
                       // changes.
                       a.SetActive(false);
                       a.SetActive(true);
                     },
                     {"O.OnDisable", "O.OnEnable"}, true},
        ActivityCase{"same value again", [](GameObject& o, GameObject&, GameObject&) { o.SetActive(true); }, {}, true}));

TEST_F(CoreTest, PausedTimeStillUpdatesWithZeroDeltaButStepsNothing) {
  std::vector<float> deltas;
  Recorder& r = GameObject::Create("P").AddComponent<Recorder>();
  r.onUpdate = [&](Recorder&) { deltas.push_back(Time::DeltaTime()); };
  // One frame at normal speed first, so Start is done and a step has been recorded before the
  // pause.
  engine.Frame(kStep);
  Time::SetTimeScale(0);
  // The step of the frame before must not count against the zero expected below.
  Journal().clear();
  engine.RunFrames(3, kStep);
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "P.FixedUpdate"), 0);
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "P.Update"), 3);
  EXPECT_EQ(deltas.back(), 0.0f);
  // The unscaled clock goes on while the scaled one stands still.
  EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), kStep);
}

TEST_F(CoreTest, StartsOfObjectsMadeInOneFrameFollowCreationOrder) {
  GameObject::Create("Maker").AddComponent<Recorder>().onUpdate = [](Recorder& self) {
    self.onUpdate = nullptr;
    // All three are made within a single Update, so their Starts fall due together in the next
    // frame.
    for (const char* n : {"First", "Second", "Third"}) GameObject::Create(n).AddComponent<Recorder>();
  };
  engine.Frame(kStep);
  Journal().clear();
  engine.Frame(kStep);
  // Picks the Starts out of the whole journal, where Maker's entries and the other phases are
  // mixed in.
  Strings starts;
  for (const auto& e : Journal())
    if (e.size() > 6 && e.compare(e.size() - 6, 6, ".Start") == 0) starts.push_back(e);
  EXPECT_EQ(starts, (Strings{"First.Start", "Second.Start", "Third.Start"}));
}

class MovesChildAwayWhenDestroyed : public Component {
 public:
  Ref<Transform> child, shelter;
  void OnDestroy() override {
    // Runs while the parent is being destroyed. Both handles are checked first, since following
    // one whose object is already gone would throw.
    if (child && shelter) child->SetParent(shelter.Get());
  }
};

TEST_F(CoreTest, ChildMovedOutOfADyingParentStillGoesAndLeavesNoDanglingChild) {
  GameObject& parent = GameObject::Create("Parent");
  GameObject& child = GameObject::Create("Child");
  child.transform.SetParent(&parent.transform);
  GameObject& shelter = GameObject::Create("Shelter");
  auto& mover = parent.AddComponent<MovesChildAwayWhenDestroyed>();
  mover.child = Ref<Transform>(child.transform);
  mover.shelter = Ref<Transform>(shelter.transform);
  Ref<GameObject> childHandle(child);
  // Marks the child along with its parent, before OnDestroy moves it to the shelter.
  Destroy(parent);
  engine.Frame(kStep);
  EXPECT_FALSE(childHandle) << "marked with its parent, so it goes";
  // The shelter outlives the child it was given in the middle of the destruction, so its list must
  // have let the child go again.
  EXPECT_EQ(shelter.transform.ChildCount(), 0);
}

TEST_F(CoreTest, ChildMovedAwayBeforeTheEndOfTheFrameGoesAsMarked) {
  GameObject& parent = GameObject::Create("Parent");
  GameObject& child = GameObject::Create("Child");
  child.transform.SetParent(&parent.transform);
  Ref<GameObject> childHandle(child);
  Destroy(parent);
  // Moved to the top level after the mark; the mark belongs to the object and does not depend on
  // where it hangs now.
  child.transform.SetParent(nullptr);
  engine.Frame(kStep);
  EXPECT_FALSE(childHandle);
  // The move put the child among the scene's root objects, so its removal must clear it from there
  // as well.
  EXPECT_EQ(SceneManager::GetActiveScene().RootObjects().size(), 0u);
}
