// The debug overlay: the smoothed reading, posted lines replacing and expiring, the label's
// size on the screen.
#include "flow/FlowKit.h"

#include "platform/ui/UI.h"
#include "ui/DebugMode.h"
#include "ui/ShowFPS.h"

using flowkit::Kit;

namespace {

// Debug mode and the posted lines are static state shared by all tests in the process, so SetUp
// switches the mode on and empties the lines before it creates the overlay, and TearDown switches
// the mode off again.
class Overlay : public ::testing::Test {
 protected:
  void SetUp() override {
    kit.Start();
    DebugMode::Set(true);
    ShowFPS::customValues().clear();
    overlay = &GameObject::Create("Overlay").AddComponent<ShowFPS>();
  }
  // Takes the overlay's label to be the last one drawn. The reference points into the engine's own
  // list, so fetch it again after running a frame.
  const GuiPass::LabelCommand& LastLabel() {
    const auto& labels = kit.engine->Gui().labels;
    EXPECT_FALSE(labels.empty());
    return labels.back();
  }
  void TearDown() override { DebugMode::Set(false); }
  Kit kit;
  ShowFPS* overlay = nullptr;
};

TEST_F(Overlay, SmoothedReadingSettlesAndLagsAtFirst) {
  const float frame = 1.0f / 60.0f;
  int frames = 0;
  while (overlay->deltaTime < 0.9f * frame) {
    kit.Frames(1);
    ++frames;
    // Ends the loop with a failure if the reading never climbs.
    ASSERT_LT(frames, 100);
  }
  // 22 fits a reading that starts at zero and closes a tenth of the gap each frame: after 21
  // frames 0.9^21 = 0.109 of the gap is left, after 22 it is 0.098, under the tenth allowed.
  EXPECT_EQ(frames, 22);
  kit.Frames(200);
  EXPECT_NEAR(overlay->deltaTime, frame, 1e-5f);
  // Only the text before the first break is compared, as posted lines come after it.
  EXPECT_EQ(LastLabel().text.substr(0, LastLabel().text.find('\n')), "16.7 ms (60 fps)");
}

TEST_F(Overlay, ReadingRunsOnRealTimeWhilePaused) {
  // Scaled time stands still from here, so a reading fed by it could not rise to 0.01.
  Time::SetTimeScale(0);
  kit.Frames(60);
  EXPECT_GT(overlay->deltaTime, 0.01f);
}

TEST_F(Overlay, PostingTwiceKeepsOneLineWithTheNewerStamp) {
  kit.Frames(10);
  ShowFPS::AddOrReplaceValue("First line cor", "", 100);
  kit.Frames(10);
  // Same name, ten frames later and with a number in place of text: the entry must take the new
  // value and the new stamp, or it would expire counted from the first post.
  ShowFPS::AddOrReplaceValue("First line cor", 42, 100);
  ASSERT_EQ(ShowFPS::customValues().size(), 1u);
  EXPECT_FLOAT_EQ(ShowFPS::customValues().at("First line cor").timestamp,
                  static_cast<float>(Time::TimeSinceLevelLoad()));
  kit.Frames(1);
  EXPECT_NE(LastLabel().text.find("\nFirst line cor: 42"), std::string::npos);
}

TEST_F(Overlay, ZeroDurationLineIsDrawnOnceThenGone) {
  kit.Frames(3);
  ShowFPS::AddOrReplaceValue("blink", "x", 0);
  // A frame of zero length draws a pass without moving the clock.
  kit.engine->Frame(0);  // the same moment: still drawn
  EXPECT_NE(LastLabel().text.find("blink: x"), std::string::npos);
  kit.Frames(1);  // time moved on: drawn in this pass, then removed
  kit.Frames(1);
  EXPECT_EQ(LastLabel().text.find("blink"), std::string::npos);
  EXPECT_EQ(ShowFPS::customValues().count("blink"), 0u);
}

TEST_F(Overlay, ALineLastsThroughEveryPassOfTheMomentItExpires) {
  // Expiry needs the time to have passed the stamp plus the duration, not to have reached
  // it: passes at the same moment all still draw a zero-duration line.
  kit.Frames(3);
  ShowFPS::AddOrReplaceValue("blink", "x", 0);
  for (int pass = 1; pass <= 3; ++pass) {
    kit.engine->Frame(0);
    EXPECT_NE(LastLabel().text.find("blink: x"), std::string::npos) << "pass " << pass;
    EXPECT_EQ(ShowFPS::customValues().count("blink"), 1u) << "pass " << pass;
  }
  kit.Frames(1);
  EXPECT_EQ(ShowFPS::customValues().count("blink"), 0u);
}

TEST_F(Overlay, LinesExpireAfterTheirDuration) {
  ShowFPS::AddOrReplaceValue("short", "1", 0.5f);
  ShowFPS::AddOrReplaceValue("long", "2", 5.0f);
  // 40 frames of 1/60 s make about 0.67 s, past the 0.5 s line and well short of the 5 s one.
  kit.Frames(40);
  EXPECT_EQ(ShowFPS::customValues().count("short"), 0u);
  EXPECT_EQ(ShowFPS::customValues().count("long"), 1u);
}

TEST_F(Overlay, NoLinesLeavesTheTrailingBreak) {
  kit.Frames(1);
  const std::string& text = LastLabel().text;
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // The first break is also the last character, so the reading is followed by exactly one break
  // and nothing else.
  EXPECT_EQ(text.find('\n'), text.size() - 1);
}

TEST_F(Overlay, FontIsTwoPercentOfTheScreenHeight) {
  struct Case {
    int w, h, font;
  };
  // The size is cut down, not rounded: 2% of 1080 is 21.6 and gives 21. That case is wider than
  // tall, so using the width by mistake would give 38.
  for (Case c : {Case{1080, 1920, 38}, Case{540, 960, 19}, Case{1920, 1080, 21}}) {
    kit.engine->SetScreenSize(c.w, c.h);
    kit.Frames(1);
    const auto& label = LastLabel();
    EXPECT_EQ(label.style.fontSize, c.font);
    // The label's box spans the screen's width but is only one font size high, however many lines
    // the text has.
    EXPECT_EQ(label.rect, (Rect{0, 0, static_cast<float>(c.w), static_cast<float>(c.font)}));
    EXPECT_EQ(label.style.alignment, TextAnchor::UpperLeft);
    EXPECT_EQ(label.style.textColor, (Color{0, 0, 0.5f, 1}));
  }
}

}  // namespace
