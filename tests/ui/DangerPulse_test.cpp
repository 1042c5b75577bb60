// The danger ring on wallets worth more than the head: thick, and swelling and glowing on
// a beat of real time, so that it reads on a phone; every outline in play follows it.
#include "flow/FlowKit.h"

#include "platform/core/Time.h"
#include "platform/render/Render.h"
#include "ui/DangerPulse.h"

#include <gtest/gtest.h>

using flowkit::Kit;

namespace {

TEST(DangerPulse, TheRingSwellsAndGlowsOnTheBeat) {
  Kit kit;
  kit.Start();
  kit.EnterMain();
  const DangerPulse& pulse = *FindObjectOfType<DangerPulse>();
  struct Case {
    double seconds;
    float width;
  };
  // 0.12 at the thinnest, 0.192 at the thickest, every 0.8 s.
  for (const Case c : {Case{0, 0.12f}, Case{0.4, 0.192f}, Case{0.8, 0.12f}, Case{0.2, 0.156f}, Case{1.2, 0.192f}})
    EXPECT_NEAR(pulse.WidthAt(c.seconds), c.width, 1e-5) << c.seconds;
  EXPECT_EQ(pulse.ColourAt(0), pulse.calm);
  EXPECT_NEAR(pulse.ColourAt(0.4).g, pulse.glow.g, 1e-5);

  GameObject& wallet = GameObject::Create("Wallet");
  Outline& outline = wallet.AddComponent<Outline>();
  outline.width = 0.06f;
  kit.Frames(1);
  EXPECT_FLOAT_EQ(outline.width, pulse.WidthAt(Time::UnscaledTime()));
  EXPECT_GE(outline.width, 0.12f) << "never the old thin line";
  const float before = outline.width;
  kit.Frames(12);  // 0.2 s on
  EXPECT_NE(outline.width, before);
  EXPECT_FLOAT_EQ(outline.width, pulse.WidthAt(Time::UnscaledTime()));
}

}  // namespace
