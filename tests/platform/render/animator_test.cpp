// The animator's procedural clips on a jointed figure and the limp fall once it is gone.
#include "../ui/UiFixture.h"

#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Render.h"

#include <cmath>

namespace {

/// A figure of named joints, as the robber template builds one.
struct Figure {
  GameObject* root = nullptr;
  // Indexed by Animator::Joint. The constructor fills the seven named slots, and the rest-pose
  // test dereferences each slot, so a joint added to the enum needs an entry here too.
  Transform* joint[Animator::kJointCount] = {};
  Animator* animator = nullptr;
  // Stays null unless the constructor is given withLimp, so only a test that builds Figure(true)
  // may read it.
  LimpFall* limp = nullptr;
  explicit Figure(bool withLimp = false) {
    root = &GameObject::Create("Figure");
    auto child = [](Transform& parent, const char* name, Vector3 at) -> Transform& {
      GameObject& g = GameObject::Create(name);
      // The offset is set after parenting, so `at` is measured from the parent joint and not from
      // the world.
      g.transform.SetParent(&parent, false);
      g.transform.SetLocalPosition(at);
      return g.transform;
    };
    Transform& body = child(root->transform, "Body", {0, 0, 0});
    // Head and arms hang from the hips while the legs hang from the body. A bob of the hips
    // therefore carries the upper half and leaves the legs alone, and a turn of the body tips
    // everything at once.
    Transform& hips = child(body, "Hips", {0, 0.95f, 0});
    joint[Animator::kBody] = &body;
    joint[Animator::kHips] = &hips;
    joint[Animator::kHead] = &child(hips, "Head", {0, 0.7f, 0});
    joint[Animator::kArmL] = &child(hips, "ArmL", {-0.37f, 0.56f, 0});
    joint[Animator::kArmR] = &child(hips, "ArmR", {0.37f, 0.56f, 0});
    joint[Animator::kLegL] = &child(body, "LegL", {-0.14f, 0.92f, 0});
    joint[Animator::kLegR] = &child(body, "LegR", {0.14f, 0.92f, 0});
    animator = &root->AddComponent<Animator>();
    if (withLimp) limp = &root->AddComponent<LimpFall>();
  }
  /// Where the end of a limb (0.5 down the joint's -Y) points, in the figure's space.
  Vector3 Tip(Animator::Joint j) const {
    // Only the joint's own local rotation enters, so a turn of the hips or the body does not show
    // in the result.
    const Transform& t = *joint[j];
    return t.LocalRotation() * Vector3{0, -0.5f, 0};
  }
  // Degrees from hanging straight down, positive towards -Z. At rest the tip is (0, -0.5, 0) and
  // the pitch is 0; a limb held out along -Z has its tip at (0, 0, -0.5) and gives 90.
  float Pitch(Animator::Joint j) const { return glm::degrees(std::atan2(-Tip(j).z, -Tip(j).y)); }
};

class AnimatorTest : public ::testing::Test {
 protected:
  Engine engine{TestConfig()};
};

TEST_F(AnimatorTest, WalkSwingsEachLegAgainstTheOtherAndEachArmAgainstItsLeg) {
  Figure f;
  f.animator->Play("Walk");
  float widest = 0;
  bool legsCrossed = false;
  for (int frame = 0; frame < 40; ++frame) {
    engine.RunFrames(1);
    const float left = f.Pitch(Animator::kLegL), right = f.Pitch(Animator::kLegR);
    widest = std::max(widest, std::fabs(left - right));
    // The legs mirror each other about the vertical, so a left leg at 25 degrees needs a right leg
    // within half a degree of -25.
    EXPECT_NEAR(left, -right, 0.5f) << "frame " << frame;
    // Near the vertical the sign of a pitch says little, so the arms are compared only once the
    // leg is clearly off centre. A positive product means that both limbs are on the same side.
    if (std::fabs(left) > 5) {
      // The arm on the other side swings with the leg, as in a stride.
      EXPECT_GT(f.Pitch(Animator::kArmR) * left, 0) << "frame " << frame;
      EXPECT_LT(f.Pitch(Animator::kArmL) * left, 0) << "frame " << frame;
    }
    legsCrossed |= left > 20 || left < -20;
  }
  // As the legs mirror each other, a spread of 50 degrees means about 25 degrees for each.
  EXPECT_GT(widest, 50) << "the legs barely move";
  EXPECT_TRUE(legsCrossed);
}

TEST_F(AnimatorTest, DanceRaisesBothArmsAboveTheShoulders) {
  Figure f;
  f.animator->Play("Dance");
  for (int frame = 0; frame < 60; ++frame) {
    engine.RunFrames(1);
    // A hanging arm has its tip at y = -0.5 and a level one at 0. With a length of 0.5, a height
    // of 0.2 is about 24 degrees above level, and it must hold from the very first frame.
    EXPECT_GT(f.Tip(Animator::kArmL).y, 0.2f) << "frame " << frame;
    EXPECT_GT(f.Tip(Animator::kArmR).y, 0.2f) << "frame " << frame;
    EXPECT_LT(f.Tip(Animator::kArmL).x, 0) << "the left arm goes out to the left";
    EXPECT_GT(f.Tip(Animator::kArmR).x, 0);
  }
}

TEST_F(AnimatorTest, AnUnknownStateHoldsTheRestPoseAndIdleOnlyBreathes) {
  Figure f;
  // Read before any clip has run, so it is the true rest height for both halves of the test.
  const Vector3 hipsRest = f.joint[Animator::kHips]->LocalPosition();
  f.animator->Play("Sleep");
  engine.RunFrames(20);
  // Exact equality with the identity (w comes first): an unknown state may not leave even a tiny
  // turn on a joint.
  for (Transform* j : f.joint) EXPECT_EQ(j->LocalRotation(), (Quaternion{1, 0, 0, 0})) << j->gameObject.name;
  EXPECT_EQ(f.joint[Animator::kHips]->LocalPosition(), hipsRest);
  f.animator->Play("Idle");
  engine.RunFrames(20);
  EXPECT_LT(std::fabs(f.Pitch(Animator::kLegL)), 1);
  // Breathing may move the hips, but by no more than 0.02 up or down.
  EXPECT_NEAR(f.joint[Animator::kHips]->LocalPosition().y, hipsRest.y, 0.02f);
}

TEST_F(AnimatorTest, DestroyingTheAnimatorStopsTheFigureWhereItStands) {
  Figure f;
  f.animator->Play("Walk");
  engine.RunFrames(7);
  Destroy(*f.animator);
  engine.RunFrames(1);
  // Sampled one frame after Destroy, so whatever still happens in that frame does not count
  // against the later comparison.
  const Quaternion leg = f.joint[Animator::kLegL]->LocalRotation();
  // If the leg happened to be near its rest pose here, holding still would prove little, so the
  // test stops unless the leg is well off the vertical.
  ASSERT_GT(std::fabs(f.Pitch(Animator::kLegL)), 5) << "caught mid-stride";
  engine.RunFrames(30);
  EXPECT_EQ(f.joint[Animator::kLegL]->LocalRotation(), leg);
  EXPECT_EQ(f.joint[Animator::kBody]->LocalRotation(), (Quaternion{1, 0, 0, 0})) << "no limp fall without LimpFall";
}

TEST_F(AnimatorTest, LimpFallDropsTheFigureBackwardsOnceItsAnimatorIsGone) {
  Figure f(true);
  f.animator->Play("Walk");
  engine.RunFrames(30);
  EXPECT_EQ(f.joint[Animator::kBody]->LocalRotation(), (Quaternion{1, 0, 0, 0})) << "upright while animated";
  Destroy(*f.animator);
  engine.RunFrames(1);
  engine.RunFrames(13);  // about half of the 0.45 s fall
  // The body's own up axis after the turn. Its y is the cosine of the tilt, so the bounds 0.95 and
  // 0.05 accept roughly 18 to 87 degrees.
  const Vector3 halfway = f.joint[Animator::kBody]->LocalRotation() * Vector3{0, 1, 0};
  EXPECT_GT(halfway.y, 0.05f) << "still falling";
  EXPECT_LT(halfway.y, 0.95f);
  // With the 13 frames before, this makes 33 frames or 0.55 s, past the end of the fall.
  engine.RunFrames(20);
  EXPECT_TRUE(f.limp->Fallen());
  const Vector3 up = f.joint[Animator::kBody]->LocalRotation() * Vector3{0, 1, 0};
  EXPECT_LT(up.y, 0.1f) << "lying down";
  // Together with the small y this fixes the direction: the head has gone towards -Z, which a
  // sideways or forward fall would not give.
  EXPECT_LT(up.z, -0.9f) << "on its back, away from where it faced";
  const Quaternion lying = f.joint[Animator::kBody]->LocalRotation();
  engine.RunFrames(20);
  EXPECT_EQ(f.joint[Animator::kBody]->LocalRotation(), lying) << "and stays so";
}

}  // namespace
