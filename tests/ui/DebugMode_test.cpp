// Debug mode: the overlay and the debug buttons show only while it is on; F3 and five
// quick taps on the level label switch it; the debug keys work whether it is on or not.
#include "flow/FlowKit.h"

#include "persistence/PrefsWrapper.h"
#include "platform/ui/UI.h"
#include "ui/DebugMode.h"
#include "ui/ShowFPS.h"

using flowkit::FindAny;
using flowkit::Kit;

namespace {

// Starts an engine for each test with debug mode off, drives it with keys or simulated taps, and
// then looks at the object hierarchy and the GUI labels to see what debug mode shows. The mode
// belongs to no scene, so SetUp switches it off after Kit starts and TearDown does so again, which
// keeps one test's toggle out of the next. Visibility is mostly checked after at least one more
// frame, which gives the switch time to reach the buttons and the overlay.
class Debug : public ::testing::Test {
 protected:
  void SetUp() override {
    kit.Start();
    DebugMode::Set(false);
  }
  void TearDown() override { DebugMode::Set(false); }

  // A tap takes two frames of dt each, press then release, at the centre of the object. Successive
  // presses are therefore 2 * dt apart: about 0.03 s by default, 0.6 s with dt = 0.3.
  void Tap(const char* object, float dt = 1.0f / 60.0f) {
    const Rect r = UiLayout::ScreenRect(*FindAny(object)->GetComponent<RectTransform>());
    FrameInput down;
    down.pointerWentDown = down.pointerHeld = true;
    down.pointerPosition = {r.x + r.width / 2, r.y + r.height / 2};
    kit.engine->Frame(dt, down);
    FrameInput up = down;
    up.pointerWentDown = up.pointerHeld = false;
    up.pointerWentUp = true;
    kit.engine->Frame(dt, up);
  }
  // Asks about the whole hierarchy, so a button under a hidden parent counts as hidden too.
  bool Shown(const char* object) { return FindAny(object)->ActiveInHierarchy(); }
  bool OverlayDrawn() {
    for (const auto& label : kit.engine->Gui().labels)
      if (label.text.find(" fps)") != std::string::npos) return true;
    return false;
  }
  Kit kit;
};

const char* const kMenuDebugButtons[] = {"resetButton", "decreaseButton", "increaseButton"};
const char* const kHudDebugButtons[] = {"prevLevelButton", "nextLevelButton"};

TEST_F(Debug, OffHidesOverlayAndButtonsButKeepsTheKeys) {
  kit.engine->LoadSceneNow("StartMenuScene");
  kit.Frames(2);
  for (const char* b : kMenuDebugButtons) EXPECT_FALSE(Shown(b)) << b;
  kit.EnterMain();
  kit.Frames(2);
  for (const char* b : kHudDebugButtons) EXPECT_FALSE(Shown(b)) << b;
  EXPECT_FALSE(OverlayDrawn());
  // A value waiting to be displayed must not bring the overlay up by itself.
  ShowFPS::AddOrReplaceValue("probe", "x", 100);
  kit.Frames(1);
  EXPECT_FALSE(OverlayDrawn());

  // With the mode still off, W has to complete level 1 and store level 2, and Space has to take
  // the stored level back to 1.
  kit.Key(Key::W);
  kit.Frames(2);
  EXPECT_EQ(kit.DesignEvents("LevelCompleted"), (std::vector<std::string>{"1"}));
  EXPECT_EQ(PrefsWrapper::Level(), 2);
  kit.Key(Key::Space);
  EXPECT_EQ(PrefsWrapper::Level(), 1);
}

TEST_F(Debug, F3TogglesOverlayAndButtonsOnEveryScreen) {
  kit.engine->LoadSceneNow("StartMenuScene");
  kit.Frames(2);
  kit.Key(Key::F3);
  EXPECT_TRUE(DebugMode::On());
  for (const char* b : kMenuDebugButtons) EXPECT_TRUE(Shown(b)) << b;
  kit.EnterMain();  // the mode outlives the scene change
  for (const char* b : kHudDebugButtons) EXPECT_TRUE(Shown(b)) << b;
  kit.Frames(1);
  EXPECT_TRUE(OverlayDrawn());
  kit.Key(Key::F3);
  kit.Frames(1);
  EXPECT_FALSE(DebugMode::On());
  for (const char* b : kHudDebugButtons) EXPECT_FALSE(Shown(b)) << b;
  EXPECT_FALSE(OverlayDrawn());
}

TEST_F(Debug, FiveQuickTapsOnTheLevelLabelToggle) {
  kit.EnterMain();
  for (int i = 0; i < 4; ++i) Tap("LevelPill");
  EXPECT_FALSE(DebugMode::On());
  Tap("LevelPill");
  EXPECT_TRUE(DebugMode::On());
  kit.Frames(1);
  for (const char* b : kHudDebugButtons) EXPECT_TRUE(Shown(b)) << b;
  // Taps further apart than the window start the count again.
  for (int i = 0; i < 5; ++i) Tap("LevelPill", 0.3f);
  EXPECT_TRUE(DebugMode::On());
  for (int i = 0; i < 5; ++i) Tap("LevelPill");
  EXPECT_FALSE(DebugMode::On());

  kit.engine->LoadSceneNow("StartMenuScene");
  kit.Frames(1);
  for (int i = 0; i < 5; ++i) Tap("menuLevelText");
  EXPECT_TRUE(DebugMode::On());
  kit.Frames(1);
  for (const char* b : kMenuDebugButtons) EXPECT_TRUE(Shown(b)) << b;
}

}  // namespace
