// The start menu: the stored level on show, the level debug buttons, and play.
#include "flow/FlowKit.h"

#include "persistence/PrefsWrapper.h"
#include "platform/ui/UI.h"

using flowkit::FindAny;
using flowkit::Kit;

namespace {

// Looks the label up by object name and uses the result unchecked, so the menu scene must be
// loaded first.
std::string Shown() { return FindAny("menuLevelText")->GetComponent<Text>()->text; }
void Press(const char* button) { FindAny(button)->GetComponent<Button>()->Click(); }

TEST(StartMenu, ShowsTheStoredLevelAndWritesBeforeItReads) {
  Kit kit;
  kit.Start();
  // Stored before the scene loads, so the menu finds 4 when it comes up.
  PrefsWrapper::SetLevel(4);
  kit.engine->LoadSceneNow("StartMenuScene");
  kit.Frames(1);
  EXPECT_EQ(Shown(), "4");
  struct Step {
    const char* button;
    int stored;
  };
  // Each step builds on the one before: 4 goes up to 5, reset gives 1, then 0, -1 and back to 0.
  // Nothing stops the level at zero.
  for (Step s : {Step{"increaseButton", 5}, Step{"resetButton", 1}, Step{"decreaseButton", 0},
                 Step{"decreaseButton", -1}, Step{"increaseButton", 0}}) {
    Press(s.button);
    EXPECT_EQ(PrefsWrapper::Level(), s.stored) << s.button;
    // No frame runs after the press, so the click itself has to refresh the label.
    EXPECT_EQ(Shown(), std::to_string(s.stored)) << s.button;
  }
}

TEST(StartMenu, PlayReplacesTheMenuWithMainAndItsLevel) {
  Kit kit;
  kit.Start();
  kit.engine->LoadSceneNow("StartMenuScene");
  kit.Frames(1);
  Press("playButton");
  kit.Frames(4);
  // The list is compared whole, so the menu scene must be gone and Level1 must come after Main.
  EXPECT_EQ(kit.Loaded(), (std::vector<std::string>{"Main", "Level1"}));
}

TEST(StartMenu, PlayButtonIsReachableByTouch) {
  Kit kit;
  kit.Start();
  kit.engine->LoadSceneNow("StartMenuScene");
  kit.Frames(1);
  const Rect r = UiLayout::ScreenRect(*FindAny("playButton")->GetComponent<RectTransform>());
  const Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
  // Press and release go in as two frames at the same point, through pointer input and not through
  // Click().
  FrameInput down;
  down.pointerWentDown = down.pointerHeld = true;
  down.pointerPosition = centre;
  kit.engine->Frame(1.0f / 60.0f, down);
  FrameInput up;
  up.pointerWentUp = true;
  up.pointerPosition = centre;
  kit.engine->Frame(1.0f / 60.0f, up);
  kit.Frames(3);
  EXPECT_TRUE(SceneManager::IsLoaded("Main"));
}

}  // namespace
