// The broadphase against the reference that computes every box and tests every pair each
// step: the same events in the same order through moves, re-parenting, switching on and
// off, resizing and bodies that come, go or change kind; resting colliders cost no box;
// a box the size of the world neither hangs a step nor misses a pair.
#include "platform/core/GameObject.h"
#include "platform/engine/Engine.h"
#include "platform/motion/Physics.h"

#include "TestEngine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Each frame of this length runs one physics step, which the counts and the fall distance below
// rely on.
constexpr float kStep = 0.02f;

/// Logs "step:receiver<other" (trigger) and "step:receiver*other" (collision).
class StepProbe : public Component {
 public:
  // Static, so every probe writes to one list and the order of events across objects is kept. It
  // must point at a live vector before a frame raises contacts, and is cleared before that vector
  // dies.
  static inline std::vector<std::string>* log = nullptr;
  // RunScript sets this before each frame, so an event that comes one step late makes the logs
  // differ. The Resting tests leave it at 0, hence their "0:" prefixes.
  static inline int step = 0;
  void OnTriggerEnter(BoxCollider& other) override {
    log->push_back(std::to_string(step) + ":" + gameObject.name + "<" + other.gameObject.name);
  }
  void OnCollisionEnter(const Collision& c) override {
    // For a collider on a child, a collision names the object that holds the body, while a trigger
    // event names the collider's own object.
    log->push_back(std::to_string(step) + ":" + gameObject.name + "*" + c.gameObject.name);
  }
};

// A scripted scene of forty boxes, a third with kinematic bodies, some dynamic, some under
// others; every step the script moves, turns, scales, re-parents, resizes and switches
// things from its own generator, so both runs see exactly the same world. The boxes stand
// within `spread` of the centre and a move goes up to `stride` each way.
std::vector<std::string> RunScript(bool broadphase, unsigned seed, float spread = 6, float stride = 1.5f) {
  Engine engine(StrictEngineConfig());
  engine.Physics().useBroadphase = broadphase;
  std::vector<std::string> log;
  StepProbe::log = &log;
  std::mt19937 rng(seed);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

  constexpr int kObjects = 40;
  std::vector<Ref<GameObject>> objects;
  for (int i = 0; i < kObjects; ++i) {
    GameObject& o = GameObject::Create("o" + std::to_string(i));
    o.transform.SetPosition({uniform(-spread, spread), uniform(-1, 1), uniform(-spread, spread)});
    o.transform.SetRotation(Math::Euler({0, uniform(0, 90), 0}));
    o.AddComponent<BoxCollider>().isTrigger = i % 2 == 0;
    if (i % 3 == 0 || i % 7 == 0) {
      auto& rb = o.AddComponent<Rigidbody>();
      rb.isKinematic = i % 7 != 0;
      rb.useGravity = false;
    }
    o.AddComponent<StepProbe>();
    if (i % 5 == 4) o.transform.SetParent(&objects[static_cast<std::size_t>(pick(i))]->transform, true);
    objects.emplace_back(o);
  }
  for (int step = 0; step < 160; ++step) {
    StepProbe::step = step;
    for (int op = 0; op < 4; ++op) {
      GameObject* o = objects[static_cast<std::size_t>(pick(kObjects))].Get();
      const int what = pick(12);
      if (!o) continue;
      Transform& t = o->transform;
      switch (what) {
        case 0: case 1: case 2:
          t.SetPosition(t.Position() + Vector3{uniform(-stride, stride), 0, uniform(-stride, stride)});
          break;
        case 3: t.SetLocalRotation(Math::Euler({0, uniform(0, 360), 0})); break;
        case 4: t.SetLocalScale(Vector3(uniform(0.5f, 2.5f))); break;
        case 5: {
          GameObject* parent = objects[static_cast<std::size_t>(pick(kObjects))].Get();
          if (pick(3) == 0 || !parent) {
            t.SetParent(nullptr, pick(2) == 0);
          } else if (!parent->transform.IsChildOf(t)) {
            t.SetParent(&parent->transform, pick(2) == 0);
          }
          break;
        }
        case 6: o->SetActive(!o->ActiveSelf()); break;
        case 7: {
          auto* box = o->GetComponent<BoxCollider>();
          box->SetEnabled(!box->Enabled());
          break;
        }
        case 8: o->GetComponent<BoxCollider>()->size = Vector3{uniform(0.3f, 3), 1, uniform(0.3f, 3)}; break;
        case 9: o->GetComponent<BoxCollider>()->center = Vector3{uniform(-1, 1), 0, uniform(-1, 1)}; break;
        case 10:
          if (auto* rb = o->GetComponent<Rigidbody>()) {
            if (pick(2) == 0) {
              Destroy(*rb);
            } else {
              rb->isKinematic = !rb->isKinematic;
              rb->velocity = {uniform(-3, 3), 0, uniform(-3, 3)};
            }
          } else {
            o->AddComponent<Rigidbody>().useGravity = false;
          }
          break;
        case 11:
          if (auto* rb = o->GetComponent<Rigidbody>()) rb->MovePosition({uniform(-6, 6), 0, uniform(-6, 6)});
          break;
      }
    }
    engine.Frame(kStep);
  }
  StepProbe::log = nullptr;
  return log;
}

TEST(Broadphase, RaisesTheEventsOfTheReferenceThroughEveryKindOfChange) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    const std::vector<std::string> reference = RunScript(false, seed);
    const std::vector<std::string> broadphase = RunScript(true, seed);
    // Without this check two empty or nearly empty logs would agree and prove nothing.
    ASSERT_GT(reference.size(), 100u) << "the script must make contacts to compare, seed " << seed;
    // Comparing the vectors checks the step, receiver, kind and order of each event, not just the
    // set of pairs.
    EXPECT_EQ(broadphase, reference) << "seed " << seed;
  }
}

// Moves smaller than the margin a collider's kept pairs are found with: contacts begin and
// end while no box leaves the room it was given, and bodies change under them.
TEST(Broadphase, SmallMovesRaiseTheEventsOfTheReference) {
  for (unsigned seed : {5u, 6u, 7u}) {
    const std::vector<std::string> reference = RunScript(false, seed, 2.5f, 0.06f);
    const std::vector<std::string> broadphase = RunScript(true, seed, 2.5f, 0.06f);
    ASSERT_GT(reference.size(), 100u) << "the script must make contacts to compare, seed " << seed;
    EXPECT_EQ(broadphase, reference) << "seed " << seed;
  }
}

class Resting : public ::testing::Test {
 protected:
  Engine engine{StrictEngineConfig()};
  std::vector<std::string> log;
  void SetUp() override {
    StepProbe::log = &log;
    StepProbe::step = 0;
  }
  void TearDown() override { StepProbe::log = nullptr; }

  // Makes a trigger box one unit wide, so it reaches 0.5 to each side of its position. Any body is
  // kinematic and without gravity, so it stays where the test puts it.
  GameObject& Box(const std::string& name, Vector3 at, bool body) {
    GameObject& o = GameObject::Create(name);
    o.transform.SetPosition(at);
    o.AddComponent<BoxCollider>().isTrigger = true;
    if (body) {
      auto& rb = o.AddComponent<Rigidbody>();
      rb.isKinematic = true;
      rb.useGravity = false;
    }
    o.AddComponent<StepProbe>();
    return o;
  }
};

TEST_F(Resting, CollidersAndKinematicBodiesAtRestCostNoBox) {
  // Twenty columns three units apart leave gaps of two between the unit boxes, so no food touches
  // another. Every second one has a body, so resting boxes of both sorts are covered.
  for (int i = 0; i < 200; ++i) Box("food", {static_cast<float>(i % 20) * 3, 0, static_cast<float>(i / 20) * 3}, i % 2 == 0);
  GameObject& mover = Box("mover", {-10, 0, 0}, true);
  engine.Frame(kStep);
  EXPECT_EQ(engine.Physics().BoxesComputedLastStep(), 201) << "every new collider gets its box";
  engine.Frame(kStep);
  EXPECT_EQ(engine.Physics().BoxesComputedLastStep(), 0);
  // The mover now spans x from 0 to 1 and meets only the first food, which ends at 0.5; the next
  // starts at 2.5.
  mover.transform.SetPosition({0.5f, 0, 0});
  engine.Frame(kStep);
  EXPECT_EQ(engine.Physics().BoxesComputedLastStep(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"0:food<mover", "0:mover<food"}));
}

TEST_F(Resting, AResizedOrRecentredColliderAtRestIsSeen) {
  Box("probe", {0, 0, 0}, true);
  GameObject& wall = Box("wall", {3, 0, 0}, false);
  engine.Frame(kStep);
  ASSERT_TRUE(log.empty());
  // The wall's transform stays untouched, so the change must be noticed from the collider alone.
  // The probe also ends at x = 0.5: faces that just meet count as a contact.
  wall.GetComponent<BoxCollider>()->size = {5, 1, 1};  // reaches x = 0.5
  engine.Frame(kStep);
  EXPECT_EQ(log.size(), 2u);
  // The box is now centred on x = 5 and spans 2.5 to 7.5.
  wall.GetComponent<BoxCollider>()->center = {2, 0, 0};  // out of reach again
  engine.Frame(kStep);
  EXPECT_EQ(engine.Physics().ContactCount(), 0);
}

TEST_F(Resting, AKinematicBodyMadeDynamicStartsToFall) {
  GameObject& o = Box("crate", {0, 0, 0}, true);
  auto* rb = o.GetComponent<Rigidbody>();
  rb->useGravity = true;
  engine.RunFrames(5, kStep);
  EXPECT_EQ(o.transform.Position().y, 0);
  rb->isKinematic = false;
  engine.Frame(kStep);
  // One step gives a speed of -0.1962 and then a move of -0.003924. Speed gathered during the five
  // kinematic frames would make the drop larger.
  EXPECT_FLOAT_EQ(o.transform.Position().y, -9.81f * kStep * kStep);
}

TEST_F(Resting, AColliderPutUnderABodyPairsWithCollidersWithoutOne) {
  Box("key", {0, 0, 0}, false);
  GameObject& crate = Box("crate", {0.5f, 0, 0}, false);
  GameObject& cart = Box("cart", {20, 0, 0}, true);
  engine.Frame(kStep);
  // Key and crate overlap from the start, but neither has a body, so they raise nothing.
  ASSERT_TRUE(log.empty());
  crate.transform.SetParent(&cart.transform, true);  // same place, now on the cart's body
  engine.Frame(kStep);
  EXPECT_EQ(log, (std::vector<std::string>{"0:key<crate", "0:crate<key"}));
}

TEST_F(Resting, ABoxTheSizeOfTheWorldNeitherHangsAStepNorMissesAPair) {
  // The food has no bodies and so never pairs with itself; only the head can make contacts.
  for (int i = 0; i < 50; ++i) Box("food", {static_cast<float>(i) * 40, 0, static_cast<float>(i % 7) * 1e4f}, false);
  GameObject& head = Box("head", {-30, 0, 0}, true);
  engine.Frame(kStep);
  ASSERT_TRUE(log.empty());
  // The box now reaches about 5e29 each way and covers all fifty foods. Work that grew with the
  // box's extent would never finish here.
  head.transform.SetLocalScale(Vector3(1e30f));
  engine.Frame(kStep);
  // Fifty pairs, each heard on both sides, make 100 events.
  EXPECT_EQ(log.size(), 100u) << "every wallet and the head hear of each other";
  head.transform.SetLocalScale(Vector3(1));
  engine.Frame(kStep);
  EXPECT_EQ(engine.Physics().ContactCount(), 0);
}

// A switched-off body is still its colliders' body, but it no longer tells the world when
// it goes: a collider whose body was destroyed so must find that out when it next moves.
TEST_F(Resting, AColliderWhoseSwitchedOffBodyWasDestroyedMovesWithoutOne) {
  GameObject& cart = Box("cart", {0, 0, 0}, true);
  Box("key", {3, 0, 0}, false);
  auto* rb = cart.GetComponent<Rigidbody>();
  rb->SetEnabled(false);
  engine.Frame(kStep);
  cart.transform.SetPosition({2.5f, 0, 0});  // touches the key: the switched-off body counts
  engine.Frame(kStep);
  ASSERT_EQ(log, (std::vector<std::string>{"0:cart<key", "0:key<cart"}));
  cart.transform.SetPosition({0, 0, 0});
  Destroy(*rb);
  engine.Frame(kStep);
  log.clear();
  cart.transform.SetPosition({2.6f, 0, 0});  // two colliders without a body never pair
  engine.Frame(kStep);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(engine.Physics().ContactCount(), 0);
}

}  // namespace
