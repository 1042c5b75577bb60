// The start menu: the stored level on show, the level debug buttons, and play.
#include "flow/FlowKit.h"

#include "persistence/PrefsWrapper.h"
#include "platform/ui/UI.h"
#include "ui/MenuParade.h"

#include <cmath>
#include <string>

using flowkit::FindAny;
using flowkit::Kit;

namespace {

std::string Shown() { return FindAny("menuLevelText")->GetComponent<Text>()->text; }
// Calls the button's click directly, so it passes even where a finger could not reach the button.
// The touch test below covers the pointer's way in.
void Press(const char* button) { FindAny(button)->GetComponent<Button>()->Click(); }

TEST(StartMenu, ShowsTheStoredLevelAndWritesBeforeItReads) {
  Kit kit;
  kit.Start();
  // Stored before the scene loads, since the menu takes its first text from the stored level.
  PrefsWrapper::SetLevel(4);
  kit.engine->LoadSceneNow("StartMenuScene");
  kit.Frames(1);
  EXPECT_EQ(Shown(), "4");
  struct Step {
    const char* button;
    int stored;
  };
  // The steps build on each other: 4 goes to 5, reset gives 1, then 0, -1 and back to 0. The debug
  // buttons do not stop at 1 or at zero.
  for (Step s : {Step{"increaseButton", 5}, Step{"resetButton", 1}, Step{"decreaseButton", 0},
                 Step{"decreaseButton", -1}, Step{"increaseButton", 0}}) {
    Press(s.button);
    EXPECT_EQ(PrefsWrapper::Level(), s.stored) << s.button;
    // No frame runs after the press, so the click must store the level first and then redraw the
    // label from it; the other order would show the previous number.
    EXPECT_EQ(Shown(), std::to_string(s.stored)) << s.button;
  }
}

TEST(StartMenu, PlayReplacesTheMenuWithMainAndItsLevel) {
  Kit kit;
  kit.Start();
  kit.engine->LoadSceneNow("StartMenuScene");
  kit.Frames(1);
  Press("playButton");
  // The scene change is not finished within the click, so a few frames pass before the loaded
  // scenes are read.
  kit.Frames(4);
  // Compares the whole list, so a menu scene still loaded beside Main would fail. No level was
  // stored, so play opens Level1.
  EXPECT_EQ(kit.Loaded(), (std::vector<std::string>{"Main", "Level1"}));
}

TEST(StartMenu, PlayButtonIsReachableByTouch) {
  Kit kit;
  kit.Start();
  kit.engine->LoadSceneNow("StartMenuScene");
  kit.Frames(1);
  // The button's rectangle in screen pixels, the same units as the pointer position, so its centre
  // can be touched as it is.
  const Rect r = UiLayout::ScreenRect(*FindAny("playButton")->GetComponent<RectTransform>());
  const Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
  FrameInput down;
  down.pointerWentDown = down.pointerHeld = true;
  down.pointerPosition = centre;
  // Press and release go in separate frames at the same point, as a tap does. Anything lying over
  // the button and catching the pointer would keep Main from loading.
  kit.engine->Frame(1.0f / 60.0f, down);
  FrameInput up;
  up.pointerWentUp = true;
  up.pointerPosition = centre;
  kit.engine->Frame(1.0f / 60.0f, up);
  kit.Frames(3);
  EXPECT_TRUE(SceneManager::IsLoaded("Main"));
}

}  // namespace

namespace {

// The menu says what the player has and shows what the game is: the diamond total and the
// level, a snake of wallets sliding across head first, and no badge that explains nothing.
TEST(StartMenu, ShowsTheDiamondTotalAndAMovingSnakeWithNoStrayBadge) {
  // Zero is tried as well, because an empty total must read "0" and not leave the label blank.
  for (int diamonds : {0, 37}) {
    SCOPED_TRACE(diamonds);
    Kit kit;
    kit.Start();
    PrefsWrapper::SetDiamonds(diamonds);
    PrefsWrapper::SetLevel(6);
    kit.engine->LoadSceneNow("StartMenuScene");
    kit.Frames(1);
    EXPECT_EQ(FindAny("menuDiamondText")->GetComponent<Text>()->text, std::to_string(diamonds));
    EXPECT_EQ(Shown(), "6");
    EXPECT_EQ(FindAny("WalletBadge"), nullptr);
    for (Text* text : FindObjectsOfType<Text>()) EXPECT_NE(text->text, "2048") << text->gameObject.name;

    const Vector2 headBefore = FindAny("paradeHead")->GetComponent<RectTransform>()->anchoredPosition;
    // Half a second, in which the head covers about 110 units at the parade's speed, far less than
    // a loop, so it cannot be back where it began.
    kit.Frames(30);
    const Vector2 headAfter = FindAny("paradeHead")->GetComponent<RectTransform>()->anchoredPosition;
    EXPECT_NE(headBefore, headAfter) << "the snake moves";
  }
}

TEST(StartMenu, TheParadeRidesItsLoopHeadFirstAndWraps) {
  Kit kit;
  kit.Start();
  kit.engine->LoadSceneNow("StartMenuScene");
  kit.Frames(1);
  const MenuParade& parade = *FindObjectOfType<MenuParade>();
  // 220 units a second on a loop of 1400 centred: the head starts at the left end.
  EXPECT_FLOAT_EQ(parade.SnakeAt(0, 0).x, -700);
  // The first argument is the place in the snake, with 0 for the head, and the second is the time
  // in seconds: -700 + 220 = -480.
  EXPECT_FLOAT_EQ(parade.SnakeAt(0, 1).x, -480);
  EXPECT_FLOAT_EQ(parade.SnakeAt(1, 1).x, -610) << "130 behind the head";
  EXPECT_FLOAT_EQ(parade.SnakeAt(0, 7).x, 140 - 700 + 0) << "1540 units in: once round and 140 on";
  // The height follows from x alone: a sine 40 units high that repeats every 520 units, here about
  // 18.6 at x = -480. Each wallet therefore rides the same curve as the one ahead of it.
  EXPECT_NEAR(parade.SnakeAt(0, 1).y, 40 * std::sin(6.283185307 * -480 / 520), 1e-3);
}

}  // namespace
