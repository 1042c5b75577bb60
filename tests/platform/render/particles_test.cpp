// Burst particle effects: count, random directions, lifetime, duration, loop, children,
// play on awake.
#include "../ui/UiFixture.h"
#include "platform/core/GameObject.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"
#include "platform/core/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

class ParticlesTest : public ::testing::Test {
 protected:
  Engine engine{TestConfig()};

  // Builds an effect at (1, 2, 3) that does not play yet, so a test can still change its fields
  // before it calls Play().
  ParticleSystem& MakeEffect(int burst = 24, float lifetime = 0.5f, float duration = 1) {
    GameObject& go = GameObject::Create("Confetti");
    go.transform.SetPosition({1, 2, 3});
    ParticleSystem& ps = go.AddComponent<ParticleSystem>();
    ps.burstCount = burst;
    ps.startLifetime = lifetime;
    ps.duration = duration;
    return ps;
  }
  // Runs whole frames of 1/60 s. The added 0.5 rounds to the nearest frame, so a product just
  // under 24 does not lose a frame: 0.4 s is 24 frames.
  void Run(float seconds) { engine.RunFrames(static_cast<int>(seconds * 60 + 0.5f), 1.0f / 60); }
};

TEST_F(ParticlesTest, BurstEmitsTheCountInRandomDirectionsAtTheObject) {
  ParticleSystem& ps = MakeEffect(24);
  EXPECT_FALSE(ps.IsPlaying());
  ps.Play();
  // No frame has run since Play(), so the burst must be emitted inside that call, and the
  // positions below are still the starting ones.
  ASSERT_EQ(24u, ps.Particles().size());
  std::set<std::pair<float, float>> directions;
  for (const auto& p : ps.Particles()) {
    EXPECT_EQ((Vector3{1, 2, 3}), p.position);
    EXPECT_NEAR(ps.startSpeed, glm::length(p.velocity), 1e-3f);
    directions.insert({p.velocity.x, p.velocity.z});
  }
  // Random directions may coincide now and then, so the test asks for more than 20 different ones
  // among 24 and not for all.
  EXPECT_GT(directions.size(), 20u);
}

TEST_F(ParticlesTest, ParticlesLiveTheirLifetimeAndFall) {
  ParticleSystem& ps = MakeEffect(10, 0.5f, 1);
  ps.gravityModifier = 1;
  // Without a starting speed, gravity is the only source of velocity: 0.4 s at about 9.8 gives
  // some -3.9, well past the -3 asked for.
  ps.startSpeed = 0;
  ps.Play();
  Run(0.4f);
  ASSERT_EQ(10u, ps.Particles().size());
  EXPECT_LT(ps.Particles()[0].velocity.y, -3.0f);  // about 0.4 s of gravity
  EXPECT_LT(ps.Particles()[0].position.y, 2.0f);
  // Now at 0.6 s: past the lifetime of 0.5 but short of the duration of 1, so the particles are
  // gone while the effect still plays.
  Run(0.2f);
  EXPECT_TRUE(ps.Particles().empty());
  EXPECT_TRUE(ps.IsPlaying());  // the effect runs its duration
  Run(0.5f);
  EXPECT_FALSE(ps.IsPlaying());
}

TEST_F(ParticlesTest, LoopingEffectBurstsAgainEachDurationUntilStopped) {
  ParticleSystem& ps = MakeEffect(5, 0.2f, 0.5f);
  ps.loop = true;
  ps.Play();
  // 0.3 s is past the lifetime of 0.2 and before the next burst at 0.5. The 0.25 s that follow
  // lead to 0.55, when the second burst is still alive.
  Run(0.3f);
  EXPECT_TRUE(ps.Particles().empty());
  Run(0.25f);
  EXPECT_EQ(5u, ps.Particles().size());
  ps.Stop();
  EXPECT_FALSE(ps.IsPlaying());
  EXPECT_EQ(5u, ps.Particles().size());  // in flight, they finish their lives
  // Runs to 1.55 s. Had the loop gone on, a burst at 1.5 would still be in flight here, so an
  // empty list also shows that no new burst came.
  Run(1);
  EXPECT_TRUE(ps.Particles().empty());
}

// A looping effect whose particles outlive its period holds several bursts at once: the
// room for the most it can hold is made when it plays, so its list never grows (and never
// takes memory) in the frames after.
TEST_F(ParticlesTest, ALoopingEffectHasRoomForAllItsBurstsFromThePlay) {
  ParticleSystem& ps = MakeEffect(10, 1.9f, 0.5f);  // up to five bursts alive at once
  ps.loop = true;
  ps.Play();
  const std::size_t room = ps.Particles().capacity();
  const auto* storage = ps.Particles().data();
  std::size_t most = 0;
  for (int frame = 0; frame < 240; ++frame) {
    engine.Frame(1.0f / 60);
    most = std::max(most, ps.Particles().size());
  }
  EXPECT_GE(most, 40u) << "the effect must hold four bursts or more for the check to mean anything";
  EXPECT_EQ(ps.Particles().capacity(), room);
  EXPECT_EQ(ps.Particles().data(), storage);
}

TEST_F(ParticlesTest, PlayWithChildrenReachesTheChildEffects) {
  ParticleSystem& parent = MakeEffect(3);
  ParticleSystem& child = MakeEffect(4);
  child.transform.SetParent(&parent.transform);
  // The argument false limits the call to this one effect; the default takes the children along,
  // and Stop() does so too.
  parent.Play(false);
  EXPECT_FALSE(child.IsPlaying());
  parent.Play();
  EXPECT_TRUE(child.IsPlaying());
  EXPECT_EQ(4u, child.Particles().size());
  parent.Stop();
  EXPECT_FALSE(child.IsPlaying());

  ParticleSystem& hidden = MakeEffect(2);
  hidden.transform.SetParent(&parent.transform);
  // A child that is switched off is passed over when its parent plays, while its active sibling
  // still starts.
  hidden.gameObject.SetActive(false);
  parent.Play();
  EXPECT_TRUE(child.IsPlaying());
  EXPECT_FALSE(hidden.IsPlaying());
}

TEST_F(ParticlesTest, PlayOnAwakeUsesTheLoadedFields) {
  GameObject& go = GameObject::Create("Sparkle");
  go.SetActive(false);  // wakes on activation, after the fields are set, as a loader does
  ParticleSystem& ps = go.AddComponent<ParticleSystem>();
  ps.playOnAwake = true;
  ps.burstCount = 6;
  EXPECT_FALSE(ps.IsPlaying());
  go.SetActive(true);
  EXPECT_TRUE(ps.IsPlaying());
  // No frame has run since the activation, so the burst belongs to the activation itself and
  // already uses the count set above.
  EXPECT_EQ(6u, ps.Particles().size());
}

}  // namespace

namespace {

TEST(ScreenParticles, ConfettiStartsAtItsRectAndFallsDownTheScreen) {
  Engine engine{TestConfig(540, 960)};  // half the reference: one canvas unit is half a pixel
  GameObject& canvas = GameObject::Create("Canvas");
  canvas.AddComponent<Canvas>();
  GameObject& go = GameObject::Create("Confetti");
  go.transform.SetParent(&canvas.transform, false);
  go.AddComponent<RectTransform>().anchoredPosition = {-420, -300};
  ParticleSystem& ps = go.AddComponent<ParticleSystem>();
  ps.screenSpace = true;
  ps.startSpeed = 900;
  ps.startSize = 22;
  ps.startLifetime = 2;
  ps.burstCount = 40;
  ps.Play();
  ASSERT_EQ(40u, ps.Particles().size());
  float meanY = 0;
  for (const auto& p : ps.Particles()) {
    // The rect is placed from the middle of the screen at half scale: 270 - 420 / 2 = 60. Screen y
    // grows downwards while the rect's y grows upwards, so 480 + 300 / 2 = 630.
    EXPECT_NEAR(60, p.position.x, 1e-3f);
    EXPECT_NEAR(630, p.position.y, 1e-3f);
    EXPECT_EQ(0, p.velocity.z);
    // Speed and size are given in canvas units and scaled with the canvas: 900 becomes 450 pixels
    // per second and 22 becomes 11 pixels.
    EXPECT_NEAR(450, glm::length(p.velocity), 1e-2f);
    EXPECT_FLOAT_EQ(11, p.size);
  }
  engine.RunFrames(60);
  // The lifetime of 2 s outlasts this one second, so all 40 particles are still there and dividing
  // by 40 gives the true mean. The random directions largely cancel out in it and leave the pull
  // of gravity.
  for (const auto& p : ps.Particles()) meanY += p.position.y / 40;
  EXPECT_GT(meanY, 630 + 150);  // a second of gravity pulls the cloud down the screen
}

}  // namespace
