// The engine's precondition checks: a failed one names what failed and where, then
// aborts; the dispatch walks refuse to have components taken out from under them, a
// component is not freed while its own callback runs, and a handle works only while the
// engine that made its target is current.
#include "CoreFixture.h"

#include "platform/base/Assert.h"
#include "platform/core/World.h"
#include "platform/motion/Physics.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// What an engine change that purged the dead in the middle of a frame would do.
class PurgesDuringItsUpdate : public Component {
 public:
  void Update() override {
    engine_internal::S().somethingDied = true;
    engine_internal::PurgeDead(false);
  }
};

// Runs `act` from the callback named by `when`, once.
class ActsInACallback : public Component {
 public:
  std::string when;
  std::function<void(ActsInACallback&)> act;
  void Start() override { Run("Start"); }
  void Update() override { Run("Update"); }
  void LateUpdate() override { Run("LateUpdate"); }
  void OnTriggerEnter(BoxCollider&) override { Run("OnTriggerEnter"); }

 private:
  void Run(const char* callback) {
    if (when != callback || !act) return;
    auto once = std::move(act);
    act = nullptr;
    once(*this);
  }
};

// Two boxes that overlap at the first physics step, `actor` on the trigger.
ActsInACallback& OverlappingPair() {
  GameObject& trigger = GameObject::Create("Trigger");
  trigger.AddComponent<BoxCollider>().isTrigger = true;
  trigger.AddComponent<Rigidbody>().isKinematic = true;
  GameObject& other = GameObject::Create("Other");
  other.AddComponent<BoxCollider>();
  return trigger.AddComponent<ActsInACallback>();
}

}  // namespace

TEST(TallyAssert, AFailedCheckPrintsWhatAndWhereThenAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(TALLY_ASSERT(2 + 2 == 5, "sums differ"),
               "Assertion failed: 2 \\+ 2 == 5: sums differ \\(.*assert_test\\.cpp:[0-9]+\\)");
  TALLY_ASSERT(2 + 2 == 4, "sums differ");  // a check that holds does nothing
}

TEST_F(CoreTest, TakingComponentsOutOfTheDispatchListsDuringADispatchAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  GameObject::Create("Purger").AddComponent<PurgesDuringItsUpdate>();
  EXPECT_DEATH(engine.Frame(kStep), "components taken out of the dispatch lists during a dispatch");
}

TEST_F(CoreTest, ThePurgeAtTheEndOfTheFrameIsOutsideEveryDispatch) {
  GameObject& doomed = GameObject::Create("Doomed");
  Ref<GameObject> handle(doomed);
  Destroy(doomed);
  engine.Frame(kStep);
  EXPECT_FALSE(handle);
  EXPECT_EQ(engine_internal::S().dispatching, 0);
}

struct FreedAtOnce {
  const char* when;   // the callback that frees
  const char* whose;  // "own": its own object; "other": another, woken, object
  bool aborts;
};

void PrintTo(const FreedAtOnce& c, std::ostream* out) { *out << c.when << " frees " << c.whose; }

class FreeingDuringACallback : public CoreTest, public ::testing::WithParamInterface<FreedAtOnce> {};

// Destroy() waits for the end of the frame and is always safe; freeing at once is safe for
// anything but the component whose callback is running (its memory is in use up the stack).
TEST_P(FreeingDuringACallback, AbortsOnlyWhenTheRunningComponentGoes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const FreedAtOnce& c = GetParam();
  auto play = [&] {
    ActsInACallback& actor = OverlappingPair();
    GameObject& bystander = GameObject::Create("Bystander");
    bystander.AddComponent<Recorder>();
    actor.when = c.when;
    actor.act = [&, whose = std::string(c.whose)](ActsInACallback& self) {
      engine_detail::DestroyImmediate(whose == "own" ? self.gameObject : bystander);
    };
    engine.Frame(kStep);
    engine.Frame(kStep);
  };
  if (c.aborts) {
    EXPECT_DEATH(play(), "a component freed at once while its own callback runs");
  } else {
    play();
    EXPECT_EQ(JournalOf("Bystander"), (std::vector<std::string>{"Bystander.Awake", "Bystander.OnEnable",
                                                                "Bystander.Start", "Bystander.FixedUpdate",
                                                                "Bystander.OnDisable", "Bystander.OnDestroy"}));
    EXPECT_EQ(GameObject::Find("Bystander"), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Callbacks, FreeingDuringACallback,
                         ::testing::Values(FreedAtOnce{"Start", "own", true}, FreedAtOnce{"Update", "own", true},
                                           FreedAtOnce{"LateUpdate", "own", true},
                                           FreedAtOnce{"OnTriggerEnter", "own", true},
                                           FreedAtOnce{"Update", "other", false},
                                           FreedAtOnce{"OnTriggerEnter", "other", false}),
                         [](const auto& info) { return std::string(info.param.when) + "_" + info.param.whose; });

TEST_F(CoreTest, AComponentMayAddAndDestroyComponentsOfItsOwnKindDuringItsDispatch) {
  // Added ones wait for their Start, destroyed ones for the end of the frame: the walk is safe.
  GameObject& maker = GameObject::Create("Maker");
  Recorder& first = maker.AddComponent<Recorder>();
  Recorder& doomed = maker.AddComponent<Recorder>();
  doomed.label = "Doomed";
  bool done = false;
  first.onUpdate = [&](Recorder& self) {
    if (std::exchange(done, true)) return;
    self.gameObject.AddComponent<Recorder>().label = "Added";
    Destroy(doomed);
  };
  engine.Frame(kStep);
  engine.Frame(kStep);
  // Labelled once awake: their Awake and OnEnable went down under the object's name.
  EXPECT_EQ(JournalOf("Added"),
            (std::vector<std::string>{"Added.Start", "Added.FixedUpdate", "Added.Update", "Added.LateUpdate"}));
  EXPECT_EQ(JournalOf("Doomed"),
            (std::vector<std::string>{"Doomed.Start", "Doomed.FixedUpdate", "Doomed.OnDisable", "Doomed.OnDestroy"}));
  EXPECT_EQ(maker.GetComponents<Recorder>().size(), 2u);
}

// Where a handle is used from: only its target's engine may be current.
struct HandleUse {
  const char* name;
  std::function<void(const Ref<GameObject>&)> use;
};

TEST(TallyAssert, AHandleWorksOnlyWhileItsTargetsEngineIsCurrent) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<HandleUse> uses = {
      {"test", [](const Ref<GameObject>& h) { (void)static_cast<bool>(h); }},
      {"get", [](const Ref<GameObject>& h) { (void)h.Get(); }},
      {"arrow", [](const Ref<GameObject>& h) { (void)h->name; }},
      {"star", [](const Ref<GameObject>& h) { (void)(*h).name; }},
  };
  Engine first(StrictEngineConfig(1));
  Ref<GameObject> handle(GameObject::Create("Mine"));
  Ref<GameObject> empty;
  Engine second(StrictEngineConfig(2));  // the newest engine is current
  for (const HandleUse& u : uses) {
    SCOPED_TRACE(u.name);
    EXPECT_DEATH(u.use(handle), "a handle used while its target's engine is not current");
    {
      EngineContext* const was = SwapCurrentContext(nullptr);
      EXPECT_DEATH(u.use(handle), "a handle used while its target's engine is not current");
      SwapCurrentContext(was);
    }
    Engine::Scope in(first);
    u.use(handle);  // its own engine: fine
  }
  EXPECT_FALSE(empty) << "an empty handle belongs to no engine and tests false anywhere";
  Engine::Scope in(first);
  EXPECT_EQ(handle->name, "Mine");
}

namespace {

// Stands between a physics world and the transforms it watches, and does `intrude` at the
// first move it hears of: what an engine change that ran code in the middle of a physics
// step (while the bodies move) would do.
class StepIntruder final : public Transform::PlacementWatcher {
 public:
  Transform::PlacementWatcher* inner = nullptr;
  std::function<void()> intrude;
  void PlacementChanged(Transform& watched, bool reparented) override {
    inner->PlacementChanged(watched, reparented);
    if (auto once = std::move(intrude)) {
      intrude = nullptr;
      once();
    }
  }
};

struct StepIntrusion {
  const char* name;
  const char* message;
  std::function<void(BoxCollider& resting, Rigidbody& fallerBody)> intrude;
};

}  // namespace

TEST_F(CoreTest, ChangingTheCollidersOrBodiesDuringAPhysicsStepAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<StepIntrusion> intrusions = {
      {"register", "a collider registered during a physics step",
       [](BoxCollider&, Rigidbody&) { GameObject::Create("Late").AddComponent<BoxCollider>(); }},
      {"unregister", "a collider unregistered during a physics step",
       [](BoxCollider& resting, Rigidbody&) { resting.SetEnabled(false); }},
      {"reshape", "a collider changed shape during a physics step",
       [](BoxCollider& resting, Rigidbody&) { resting.size = Vector3{2, 2, 2}; }},
      {"body", "a body registered during a physics step",
       [](BoxCollider&, Rigidbody&) { GameObject::Create("LateBody").AddComponent<Rigidbody>(); }},
      {"body gone", "a body unregistered during a physics step",
       [](BoxCollider&, Rigidbody& faller) { faller.SetEnabled(false); }},
  };
  GameObject& faller = GameObject::Create("Faller");
  faller.AddComponent<BoxCollider>();
  Rigidbody& body = faller.AddComponent<Rigidbody>();  // falls: the step moves it
  BoxCollider& resting = GameObject::Create("Resting").AddComponent<BoxCollider>();
  World& world = engine_internal::S();
  StepIntruder intruder;
  intruder.inner = world.hooks.placementWatcher;
  world.hooks.placementWatcher = &intruder;
  for (const StepIntrusion& i : intrusions) {
    SCOPED_TRACE(i.name);
    intruder.intrude = [&] { i.intrude(resting, body); };
    EXPECT_DEATH(engine.Physics().Step(kStep), i.message);
    intruder.intrude = nullptr;
  }
  engine.Physics().Step(kStep);  // the same step with nothing intruding is fine
  EXPECT_LT(faller.transform.Position().y, 0.0f);
  world.hooks.placementWatcher = intruder.inner;
}
