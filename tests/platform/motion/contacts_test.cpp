// Enter events after physics steps: once per overlap, again after a separation, the body
// rules, the state checks during a dispatch, and the body moves themselves.
#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/motion/Physics.h"
#include "platform/core/Time.h"

#include "TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kStep = 0.02f;

/// Records every contact callback as "receiver<other" (trigger) or "receiver*other" (collision).
class ContactProbe : public Component {
 public:
  std::vector<std::string>* log = nullptr;
  std::function<void()> onContact;
  void OnTriggerEnter(BoxCollider& other) override {
    log->push_back(gameObject.name + "<" + other.gameObject.name);
    if (onContact) onContact();
  }
  void OnCollisionEnter(const Collision& c) override {
    log->push_back(gameObject.name + "*" + c.gameObject.name);
    if (onContact) onContact();
  }
};

enum Body { kNone, kKinematic, kDynamic };

class Contacts : public ::testing::Test {
 protected:
  Engine engine{StrictEngineConfig()};
  std::vector<std::string> log;

  GameObject& Box(const std::string& name, Vector3 at, bool trigger, Body body = kNone) {
    GameObject& o = GameObject::Create(name);
    o.transform.SetPosition(at);
    o.AddComponent<BoxCollider>().isTrigger = trigger;
    if (body != kNone) {
      auto& rb = o.AddComponent<Rigidbody>();
      rb.isKinematic = body == kKinematic;
      rb.useGravity = false;
    }
    o.AddComponent<ContactProbe>().log = &log;
    return o;
  }
  void Step(int steps = 1) {
    for (int i = 0; i < steps; ++i) engine.Frame(kStep);
  }
};

TEST_F(Contacts, EnterFiresOncePerOverlapAndAgainAfterASeparation) {
  GameObject& mover = Box("mover", {5, 0, 0}, true, kKinematic);
  Box("wall", {0, 0, 0}, false);
  Step();
  EXPECT_TRUE(log.empty());

  mover.transform.SetPosition({0.5f, 0, 0});
  Step(3);  // overlapping for three steps: one enter on each side
  EXPECT_EQ(log, (std::vector<std::string>{"mover<wall", "wall<mover"}));

  mover.transform.SetPosition({5, 0, 0});
  Step();
  mover.transform.SetPosition({-0.5f, 0, 0});
  Step();
  EXPECT_EQ(log.size(), 4u);
}

struct RuleCase {
  const char* name;
  Body bodyA;
  bool triggerA;
  Body bodyB;
  bool triggerB;
  std::vector<std::string> expected;  // "a" is created first
};

class BodyRules : public Contacts, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(BodyRules, DecideWhichEventIfAny) {
  const RuleCase& c = GetParam();
  Box("a", {0, 0, 0}, c.triggerA, c.bodyA);
  Box("b", {0.5f, 0, 0}, c.triggerB, c.bodyB);
  Step();
  EXPECT_EQ(log, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BodyRules,
    ::testing::Values(RuleCase{"static_static_triggers", kNone, true, kNone, true, {}},
                      RuleCase{"static_trigger_kinematic", kNone, true, kKinematic, false,
                               {"a<b", "b<a"}},
                      RuleCase{"dynamic_trigger_static_solid", kDynamic, true, kNone, false,
                               {"a<b", "b<a"}},
                      RuleCase{"kinematic_solid_static_solid", kKinematic, false, kNone, false,
                               {}},
                      RuleCase{"kinematic_kinematic_solid", kKinematic, false, kKinematic, false,
                               {}},
                      RuleCase{"dynamic_solid_static_solid", kDynamic, false, kNone, false,
                               {"a*b", "b*a"}},
                      RuleCase{"static_solid_dynamic_solid", kNone, false, kDynamic, false,
                               {"a*b", "b*a"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Contacts, CollidersOfOneBodyNeverPairAndChildCollidersReportTheBodyObject) {
  GameObject& robber = Box("robber", {0, 0, 0}, false, kDynamic);
  GameObject& arm = GameObject::Create("arm");
  arm.transform.SetParent(&robber.transform, false);
  arm.AddComponent<BoxCollider>();
  arm.AddComponent<ContactProbe>().log = &log;
  Step();
  EXPECT_TRUE(log.empty()) << "the body's own two colliders overlap but must not pair";

  GameObject& bullet = Box("bullet", {3, 0, 0}, false, kDynamic);
  bullet.transform.SetPosition({0.0f, 0, 0.8f});  // touches the arm's and the robber's box
  Step();
  // The arm's box reports the robber (its body's object) as the other object, and the
  // robber's own object hears of the strike on its arm too.
  EXPECT_EQ(log, (std::vector<std::string>{"robber*bullet", "bullet*robber", "arm*bullet", "robber*bullet",
                                           "bullet*robber"}));
}

TEST_F(Contacts, AStrikeOnAChildColliderReachesTheBodysObjectButATriggerTouchDoesNot) {
  // The snake's root: a dynamic body with its own trigger mouth and the head's solid box
  // on a child. A robber's solid box runs into the head; a coin's trigger box touches it.
  GameObject& root = Box("root", {0, 0, 0}, true, kDynamic);
  GameObject& head = GameObject::Create("head");
  head.transform.SetParent(&root.transform, false);
  head.transform.SetLocalPosition({0, 0, 2});
  head.AddComponent<BoxCollider>();
  head.AddComponent<ContactProbe>().log = &log;
  Step();
  GameObject& robber = Box("robber", {0, 0, 9}, false, kKinematic);
  GameObject& pickup = Box("pickup", {0, 0, -9}, true, kKinematic);
  Step();
  robber.transform.SetPosition({0, 0, 2.9f});  // the head's box only
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"head*robber", "root*robber", "robber*root"}))
      << "each side's object hears of the other body";
  log.clear();
  pickup.transform.SetPosition({0, 0, 1.5f});  // the head's box only
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"head<pickup", "pickup<head"}))
      << "triggers stay with the colliders that touched";
}

TEST_F(Contacts, DisabledCollidersAndInactiveObjectsTakeNoPart) {
  GameObject& mover = Box("mover", {0, 0, 0}, true, kKinematic);
  GameObject& off = Box("off", {0.5f, 0, 0}, false);
  GameObject& hidden = Box("hidden", {-0.5f, 0, 0}, false);
  off.GetComponent<BoxCollider>()->SetEnabled(false);
  hidden.SetActive(false);
  Step(2);
  EXPECT_TRUE(log.empty());

  off.GetComponent<BoxCollider>()->SetEnabled(true);  // back while overlapping: a fresh enter
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"mover<off", "off<mover"}));
  (void)mover;
}

TEST_F(Contacts, AnObjectDestroyedOrDeactivatedEarlierInTheDispatchGetsNoLaterCallback) {
  // The eater is created first, so its contacts are dispatched first.
  GameObject& eater = Box("eater", {0, 0, 0}, true, kKinematic);
  GameObject& food = Box("food", {0.5f, 0, 0}, false);
  GameObject& decoy = Box("decoy", {-0.5f, 0, 0}, false);
  auto* probe = eater.GetComponent<ContactProbe>();
  probe->onContact = [&] {
    Destroy(food);
    decoy.SetActive(false);
  };
  Step();
  // eater<food ran first and took both others out of play; neither hears anything, and
  // the eater still hears the decoy (its own object is fine).
  EXPECT_EQ(log, (std::vector<std::string>{"eater<food", "eater<decoy"}));
}

TEST_F(Contacts, AnObjectFreedOutrightDuringTheDispatchIsNeverTouchedAgain) {
  GameObject& eater = Box("eater", {0, 0, 0}, true, kKinematic);
  GameObject* food = &Box("food", {0.5f, 0, 0}, false);
  Box("crumb", {-0.5f, 0, 0}, false);
  eater.GetComponent<ContactProbe>()->onContact = [&] {
    if (food) engine_detail::DestroyImmediate(*food);
    food = nullptr;
  };
  Step();
  // The food's half of its pair and nothing else is skipped; the world forgot the food.
  EXPECT_EQ(log, (std::vector<std::string>{"eater<food", "eater<crumb", "crumb<eater"}));
  EXPECT_EQ(engine.Physics().ColliderCount(), 2);
  Step();
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(Contacts, ADestroyedReceiverStopsItsOwnRemainingComponents) {
  GameObject& a = Box("a", {0, 0, 0}, true, kKinematic);
  Box("b", {0.5f, 0, 0}, false);
  auto& second = a.AddComponent<ContactProbe>();
  second.log = &log;
  a.GetComponent<ContactProbe>()->onContact = [&] { Destroy(a); };
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"a<b", "b<a"}));
}

TEST_F(Contacts, EventOrderFollowsCreationOrder) {
  GameObject& sweep = Box("sweep", {20, 0, 0}, true, kKinematic);
  for (const char* name : {"p", "q", "r"}) Box(name, {static_cast<float>(name[0] - 'q'), 0, 0}, false);
  sweep.transform.SetPosition({0, 0, 0});
  sweep.transform.SetLocalScale({4, 1, 1});
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"sweep<p", "p<sweep", "sweep<q", "q<sweep", "sweep<r", "r<sweep"}));
}

TEST_F(Contacts, MovedAndScaledStaticCollidersAreSeen) {
  Box("body", {0, 0, 0}, true, kKinematic);
  GameObject& wall = Box("wall", {10, 0, 0}, false);
  Step(2);
  EXPECT_TRUE(log.empty());
  wall.transform.SetLocalScale({19, 1, 1});  // reaches from x = 0.5 to 19.5
  Step();
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(Contacts, DynamicBodiesFallAndFrozenAxesHold) {
  GameObject& o = GameObject::Create("falling");
  auto& rb = o.AddComponent<Rigidbody>();
  Step(50);  // one second
  // Semi-implicit Euler: v grows by g*dt each step, then moves; 50 steps of 0.02 s.
  EXPECT_NEAR(o.transform.Position().y, -9.81f * kStep * kStep * 50 * 51 / 2, 1e-3f);
  EXPECT_NEAR(rb.velocity.y, -9.81f, 1e-3f);

  rb.constraints = kFreezePositionY;
  const float y = o.transform.Position().y;
  rb.AddForce({1, 0, 0}, ForceMode::VelocityChange);
  Step(10);
  EXPECT_FLOAT_EQ(o.transform.Position().y, y);
  EXPECT_NEAR(o.transform.Position().x, 10 * kStep, 1e-4f);
}

TEST_F(Contacts, ImpulsesAndForcesFollowTheMass) {
  GameObject& o = GameObject::Create("shot");
  auto& rb = o.AddComponent<Rigidbody>();
  rb.useGravity = false;
  rb.mass = 2;
  rb.AddForce({0, 0, 20}, ForceMode::Impulse);
  EXPECT_FLOAT_EQ(rb.velocity.z, 10);
  rb.AddForce({0, 0, 100}, ForceMode::Force);  // 100 N on 2 kg for one step: +1 unit/s
  Step();
  EXPECT_NEAR(rb.velocity.z, 11, 1e-4f);
  Step();
  EXPECT_NEAR(rb.velocity.z, 11, 1e-4f) << "a force lasts one step";
  rb.mass = 0;
  EXPECT_THROW(rb.AddForce({0, 0, 1}, ForceMode::Impulse), DataError);
}

TEST_F(Contacts, MovePositionAppliesAtTheNextStepForBothKinds) {
  for (bool kinematic : {true, false}) {
    GameObject& o = GameObject::Create("moved");
    auto& rb = o.AddComponent<Rigidbody>();
    rb.isKinematic = kinematic;
    rb.useGravity = false;
    rb.MovePosition({1, 2, 3});
    rb.MoveRotation(glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0)));
    EXPECT_EQ(o.transform.Position(), Vector3(0, 0, 0)) << "not before the step";
    Step();
    EXPECT_TRUE(Math::ApproximatelyEqual(o.transform.Position(), {1, 2, 3}));
    EXPECT_NEAR(o.transform.Forward().x, 1, 1e-5f);
  }
}

TEST_F(Contacts, AngularVelocityTurnsDynamicBodiesExceptAboutFrozenAxes) {
  struct Case {
    unsigned constraints;
    float expectedYawDegrees;
  };
  for (Case c : {Case{kFreezeNone, 90}, Case{kFreezeRotationY, 0}, Case{kFreezeRotationX | kFreezeRotationZ, 90}}) {
    GameObject& o = GameObject::Create("spinner");
    auto& rb = o.AddComponent<Rigidbody>();
    rb.useGravity = false;
    rb.constraints = c.constraints;
    rb.angularVelocity = {0, glm::radians(90.0f), 0};  // a quarter turn a second about y
    Step(50);
    const Vector3 f = o.transform.Forward();
    EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), c.expectedYawDegrees, 1e-2f) << c.constraints;
    Destroy(o);
  }
}

TEST_F(Contacts, ABodyAddedOrRemovedLaterChangesWhoPairs) {
  Box("key", {0, 0, 0}, true);
  GameObject& crate = Box("crate", {0.5f, 0, 0}, false);
  Step();
  EXPECT_TRUE(log.empty()) << "two colliders without a body";
  auto& rb = crate.AddComponent<Rigidbody>();
  rb.isKinematic = true;
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"key<crate", "crate<key"}));
  Destroy(rb);
  Step(2);
  EXPECT_EQ(engine.Physics().ContactCount(), 0) << "without its body the pair is gone";
}

TEST_F(Contacts, ADestroyedBodyLeavesTheWorld) {
  GameObject& o = Box("gone", {0, 0, 0}, true, kKinematic);
  Box("wall", {0.5f, 0, 0}, false);
  EXPECT_EQ(engine.Physics().BodyCount(), 1);
  EXPECT_EQ(engine.Physics().ColliderCount(), 2);
  Destroy(o);
  Step(2);
  EXPECT_EQ(engine.Physics().BodyCount(), 0);
  EXPECT_EQ(engine.Physics().ColliderCount(), 1);
  EXPECT_EQ(engine.Physics().ContactCount(), 0);
}

TEST_F(Contacts, CollidersFollowTheirParentsAtAnyDepth) {
  Box("probe", {0, 0, 0}, true, kKinematic);
  for (int depth : {1, 2, 6}) {
    // A chain of empty parents with the collider at its end, starting out of reach.
    GameObject& root = GameObject::Create("root" + std::to_string(depth));
    root.transform.SetPosition({50, 0, 0});
    Transform* end = &root.transform;
    for (int i = 1; i < depth; ++i) {
      GameObject& link = GameObject::Create("link");
      link.transform.SetParent(end, false);
      end = &link.transform;
    }
    GameObject& leaf = GameObject::Create("leaf" + std::to_string(depth));
    leaf.transform.SetParent(end, false);
    leaf.AddComponent<BoxCollider>();
    leaf.AddComponent<ContactProbe>().log = &log;
    Step();
    log.clear();
    root.transform.SetPosition({0, 0, 0.9f});  // only the top moves
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"probe<leaf" + std::to_string(depth), "leaf" + std::to_string(depth) + "<probe"}))
        << "depth " << depth;
    root.transform.SetPosition({50, 0, 0});
    Step();
  }
}

TEST_F(Contacts, BoxesUseTheWorldScaleAndRotationOfTheirHierarchy) {
  Box("probe", {0, 0, 0}, true, kKinematic);
  GameObject& parent = GameObject::Create("parent");
  parent.transform.SetLocalScale({1, 1, 8});  // stretched along z ...
  parent.transform.SetRotation(Math::Euler({0, 90, 0}));  // ... which now points along x
  parent.transform.SetPosition({4.2f, 0, 0});
  GameObject& plank = GameObject::Create("plank");
  plank.transform.SetParent(&parent.transform, false);
  plank.AddComponent<BoxCollider>().size = {0.2f, 0.2f, 1};  // 8 long: x from 0.2 to 8.2
  plank.AddComponent<ContactProbe>().log = &log;
  Step();
  EXPECT_EQ(log.size(), 2u);
  parent.transform.SetRotation(Math::Euler({0, 0, 0}));  // back along z: out of reach
  Step();
  parent.transform.SetRotation(Math::Euler({0, 90, 0}));
  plank.GetComponent<BoxCollider>()->center = {0, 0, 0.1f};  // a centre in local units: 0.8 further
  Step();
  EXPECT_EQ(log.size(), 2u) << "moved out by its centre";
}

}  // namespace
