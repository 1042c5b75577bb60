// The motion components through scene files: every field by its name, references to a
// spline, and clear refusals of impossible bodies.
#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/motion/Physics.h"
#include "platform/motion/Spline.h"

#include "TestEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Loads small JSON scenes through a real engine and looks at the components that come out. A test
// writes its scene into a temporary assets folder, starts an engine whose config points there, and
// loads the scene by name. One test compares loaded values with the JSON and then runs frames to
// see the parts move together. The other feeds single bad Rigidbody fields and expects a DataError
// that names the field. SetUp has to make the scenes folder before Write, because an ofstream does
// not create directories.
class SceneFields : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time from sharing, and on TearDown
  // deleting, one folder.
  std::filesystem::path assets =
      std::filesystem::temp_directory_path() / ("motion-scenes-" + std::to_string(::getpid()));

  void SetUp() override { std::filesystem::create_directories(assets / "scenes"); }
  void TearDown() override { std::filesystem::remove_all(assets); }

  void Write(const std::string& name, const std::string& json) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the engine opens the file.
    std::ofstream(assets / "scenes" / (name + ".json")) << json;
  }
  EngineConfig Config() {
    EngineConfig c = StrictEngineConfig();
    c.assetsFolder = assets;
    return c;
  }
};

// The spline reference uses the object's id "track", while GameObject::Find in the test uses its
// name "Track".
constexpr const char* kRoad = R"({"objects": [
  {"id": "track", "name": "Track", "transform": {"position": [0, 0, 5]},
   "components": [{"type": "SplineComputer", "points": [[0, 0, 0], [0, 0, 10], [0, 0, 20]]}]},
  {"id": "snake", "name": "Snake", "transform": {"position": [0, 0, 5]},
   "components": [
     {"type": "BoxCollider", "center": [0, 0.3, 0], "size": [1.2, 0.6, 1.0], "isTrigger": true},
     {"type": "Rigidbody", "isKinematic": false, "useGravity": false, "mass": 2.5, "constraints": 116,
      "velocity": [0, 0, 1], "angularVelocity": [0, 0, 0]},
     {"type": "SplineFollower", "spline": "#track/SplineComputer", "followSpeed": 4,
      "motionOffset": [0.5, 0.25], "follow": true}]}
]})";

TEST_F(SceneFields, EveryMotionFieldLoadsByItsName) {
  Write("Road", kRoad);
  Engine engine(Config());
  engine.LoadSceneNow("Road");
  GameObject* snake = GameObject::Find("Snake");
  ASSERT_NE(snake, nullptr);
  auto* box = snake->GetComponent<BoxCollider>();
  auto* body = snake->GetComponent<Rigidbody>();
  auto* follower = snake->GetComponent<SplineFollower>();
  EXPECT_EQ(box->center, Vector3(0, 0.3f, 0));
  EXPECT_EQ(box->size, Vector3(1.2f, 0.6f, 1.0f));
  EXPECT_TRUE(box->isTrigger);
  EXPECT_FALSE(body->isKinematic);
  EXPECT_FALSE(body->useGravity);
  EXPECT_FLOAT_EQ(body->mass, 2.5f);
  // The braces make the expected value unsigned, and would reject a negative constant at compile
  // time. The JSON's 116 has to equal these two flags combined.
  EXPECT_EQ(body->constraints, unsigned{kFreezePositionY | kFreezeRotation});
  EXPECT_EQ(body->velocity, Vector3(0, 0, 1));
  EXPECT_EQ(follower->spline.Get(), GameObject::Find("Track")->GetComponent<SplineComputer>());
  EXPECT_FLOAT_EQ(follower->followSpeed, 4);
  EXPECT_EQ(follower->motionOffset, Vector2(0.5f, 0.25f));
  EXPECT_EQ(engine.Physics().ColliderCount(), 1);
  EXPECT_EQ(engine.Physics().BodyCount(), 1);

  // The points are local: the track object stands at z = 5, so the curve runs 5..25.
  EXPECT_TRUE(Math::ApproximatelyEqual(follower->spline->GetPointPosition(2), {0, 0, 25}));
  // Half a second at 4 units/s. The follower takes its start in its first Update, after
  // that frame's two physics steps have carried the body 0.04 along its velocity.
  engine.RunFrames(10, 0.05f);
  // Along z: 5 at the start, 0.04 from the body, 4 * 0.5 = 2 from the ride, so 7.04. The x and y
  // are the motionOffset.
  EXPECT_LT(glm::length(snake->transform.Position() - Vector3(0.5f, 0.25f, 5.04f + 2)), 1e-3f);
}

// `value` is JSON text pasted in without quotes, so "0" arrives as a number.
struct BadBody {
  const char* name;
  const char* field;
  const char* value;
};

// SceneFields already derives from Test, so the parameter comes through WithParamInterface;
// TestWithParam would add a second Test base.
class BadBodies : public SceneFields, public ::testing::WithParamInterface<BadBody> {};

TEST_P(BadBodies, AreRefusedNamingTheField) {
  const BadBody& c = GetParam();
  // The raw string ends inside an open quote that the next piece closes: the zero_mass case yields
  // {"type": "Rigidbody", "mass": 0}.
  Write("Bad", std::string(R"({"objects": [{"id": "b", "name": "Crate", "components": [{"type": "Rigidbody", ")") +
                   c.field + "\": " + c.value + "}]}]}");
  Engine engine(Config());
  try {
    engine.LoadSceneNow("Bad");
    FAIL() << "loaded";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadBodies,
                         ::testing::Values(BadBody{"zero_mass", "mass", "0"}, BadBody{"negative_mass", "mass", "-1"},
                                           BadBody{"unknown_constraint_bits", "constraints", "1"},
                                           BadBody{"negative_constraints", "constraints", "-4"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
