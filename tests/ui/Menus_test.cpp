// The UI controller's one-menu-at-a-time rule and the three panels, on the real main scene.
#include "flow/AudioManager.h"
#include "flow/FlowKit.h"
#include "flow/GameSounds.h"

#include "flow/GameMonitor.h"
#include "flow/Level.h"
#include "level/LevelLoop.h"
#include "persistence/PrefsWrapper.h"
#include "platform/render/Render.h"
#include "platform/motion/Tween.h"
#include "platform/ui/UI.h"
#include "ui/FailMenu.h"
#include "ui/InGameUI.h"
#include "ui/PauseMenu.h"
#include "ui/RestartConfirm.h"
#include "flow/RSceneManager.h"
#include "ui/UI.h"
#include "ui/UIcontroller.h"
#include "ui/WinMenu.h"
#include "util/GameEvents.h"

using flowkit::FindAny;
using flowkit::Kit;

namespace {

// Opens and closes the win, fail and pause panels on the real main scene through the UI controller
// and the buttons, and judges the result by position and visibility. A panel at (0, 0) is open;
// its resting place, recorded by the Menus fixture before anything opens, means closed. The HUD
// and the dimming backdrop are checked along with the panels, since closing a panel also has to
// put those back. The closing tests leave the panels and settle what happens when a second copy of
// a singleton appears.
Vector2 AnchoredOf(const char* objectName) { return FindAny(objectName)->GetComponent<RectTransform>()->anchoredPosition; }

// Backdrops the popups have added so far (wherever the popup puts them).
int Backdrops() {
  int count = 0;
  for (Scene* scene : SceneManager::LoadedScenes()) {
    // Walks each scene's tree with its own stack, starting at the roots, so the count does not
    // depend on which parent a popup chose.
    std::vector<GameObject*> stack = scene->RootObjects();
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      if (o->name == "PopupBackground") ++count;
      for (Transform* child : o->transform.Children()) stack.push_back(&child->gameObject);
    }
  }
  return count;
}

bool HudShown() { return FindAny("InGameUI")->ActiveSelf(); }
bool BackdropShown() { return FindAny("BackGround")->ActiveSelf(); }

class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    kit.Start();
    kit.EnterMain();
    // Must be read before any menu opens; later the same call could return an open or half-way
    // position.
    winRest = AnchoredOf("WinMenu");
    failRest = AnchoredOf("FailMenu");
    pauseRest = AnchoredOf("PauseMenu");
  }
  Kit kit;
  Vector2 winRest, failRest, pauseRest;
};

TEST_F(Menus, ClosedPanelsWaitOffScreenAtStart) {
  // The other tests tell open from closed by these positions, so a panel resting at (0, 0) would
  // make their checks meaningless.
  EXPECT_NE(winRest, Vector2(0, 0));
  EXPECT_NE(failRest, Vector2(0, 0));
  EXPECT_NE(pauseRest, Vector2(0, 0));
  EXPECT_TRUE(HudShown());
  EXPECT_FALSE(BackdropShown());
}

TEST_F(Menus, WinWhileFailOpenEndsWithWinOpenAndFailAtRest) {
  UIcontroller& ui = UIcontroller::Instance();
  ui.ShowMenu<FailMenu>();
  kit.Frames(1);
  EXPECT_EQ(AnchoredOf("FailMenu"), Vector2(0, 0));
  ui.ShowMenu<WinMenu>();
  kit.Frames(1);
  EXPECT_TRUE(ui.WinMenu().IsOpened());
  EXPECT_FALSE(ui.FailMenu().IsOpened());
  EXPECT_EQ(AnchoredOf("WinMenu"), Vector2(0, 0));
  // ShowMenu closes the open panel before it opens the new one, and the loser returns to exactly
  // where it rested.
  EXPECT_EQ(AnchoredOf("FailMenu"), failRest);
  // Closing the fail panel brings the HUD back and removes the backdrop, and the win panel leaves
  // both that way. The fail panel does the opposite, as the next test shows.
  EXPECT_FALSE(BackdropShown());
  EXPECT_TRUE(HudShown());
}

TEST_F(Menus, FailWhileWinOpenClosesWinFirst) {
  UIcontroller& ui = UIcontroller::Instance();
  ui.ShowMenu<WinMenu>();
  kit.Frames(1);
  ui.ShowMenu<FailMenu>();
  kit.Frames(1);
  EXPECT_FALSE(ui.WinMenu().IsOpened());
  EXPECT_TRUE(ui.FailMenu().IsOpened());
  EXPECT_EQ(AnchoredOf("WinMenu"), winRest);
  EXPECT_TRUE(BackdropShown());
  EXPECT_FALSE(HudShown());
}

TEST_F(Menus, ReopeningAnOpenPanelRunsItsPopupAgain) {
  UIcontroller& ui = UIcontroller::Instance();
  ui.ShowMenu<WinMenu>();
  kit.Frames(1);
  EXPECT_EQ(Backdrops(), 1);
  ui.ShowMenu<WinMenu>();
  kit.Frames(1);
  // Showing an open panel again is not a no-op: the popup runs a second time and adds another
  // backdrop while the first still exists.
  EXPECT_EQ(Backdrops(), 2);
  EXPECT_TRUE(ui.WinMenu().IsOpened());
  EXPECT_EQ(AnchoredOf("WinMenu"), Vector2(0, 0));
}

TEST_F(Menus, UnregisteredTypeClosesOpenMenusAndOpensNothing) {
  UIcontroller& ui = UIcontroller::Instance();
  ui.ShowMenu<FailMenu>();
  // The closing step comes before the search for the requested type, so the fail panel goes even
  // though nothing opens in its place.
  ui.ShowMenu<InGameUI>();  // not a menu at all: nothing is a T
  kit.Frames(1);
  EXPECT_FALSE(ui.FailMenu().IsOpened());
  EXPECT_FALSE(ui.WinMenu().IsOpened());
  EXPECT_TRUE(HudShown());
}

TEST_F(Menus, ReloadClosesBothPanelsEvenWhenNoneIsOpen) {
  UIcontroller& ui = UIcontroller::Instance();
  // Move both panels by hand: only a Close of each brings them back.
  FindAny("WinMenu")->GetComponent<RectTransform>()->anchoredPosition = {1, 1};
  // Neither panel was ever opened, so a reload that closed only the open ones would leave them at
  // (1, 1) and (2, 2).
  FindAny("FailMenu")->GetComponent<RectTransform>()->anchoredPosition = {2, 2};
  FindAny("BackGround")->SetActive(true);
  ui.ReloadUI();
  kit.Frames(1);
  EXPECT_EQ(AnchoredOf("WinMenu"), winRest);
  EXPECT_EQ(AnchoredOf("FailMenu"), failRest);
  EXPECT_FALSE(BackdropShown());
  EXPECT_TRUE(HudShown());
}

TEST_F(Menus, HideMenuClosesAClosedPanelAgain) {
  // Imitates the surroundings of an open fail panel while the panel itself is closed. Hiding must
  // restore the HUD and backdrop regardless, without first asking whether the panel is open.
  FindAny("InGameUI")->SetActive(false);
  FindAny("BackGround")->SetActive(true);
  UIcontroller::Instance().HideMenu<FailMenu>();
  EXPECT_TRUE(HudShown());
  EXPECT_FALSE(BackdropShown());
}

TEST_F(Menus, WinPanelShowsTheLevelJustWonAndTheBalance) {
  PrefsWrapper::SetDiamonds(17);
  kit.Key(Key::W);
  kit.Frames(1);
  EXPECT_EQ(FindAny("winLevelText")->GetComponent<Text>()->text, "1");
  EXPECT_EQ(FindAny("winDiamondText")->GetComponent<Text>()->text, "17");
  // The panel only displays the balance; winning this way does not change the 17 in the store.
  EXPECT_EQ(PrefsWrapper::Diamonds(), 17);
}

// The balance at the level's start is what the panel counts from; a debug reset of the
// balance during the level reads as none earned, not as a negative count.
TEST(WinPanelEarnings, CountsTheDiamondsOfThisLevelBesideTheTotal) {
  struct Case {
    int atStart, atWin;
    const char* earned;
    const char* total;
  };
  for (const Case& c : {Case{17, 20, "+3 diamonds this level", "20"}, Case{4, 5, "+1 diamond this level", "5"},
                        Case{9, 9, "+0 diamonds this level", "9"}, Case{30, 2, "+0 diamonds this level", "2"}}) {
    SCOPED_TRACE(c.earned);
    Kit kit;
    kit.Start();
    PrefsWrapper::SetDiamonds(c.atStart);
    kit.EnterMain();
    PrefsWrapper::SetDiamonds(c.atWin);  // as the pickups on the road would
    kit.Key(Key::W);
    kit.Frames(1);
    EXPECT_EQ(FindAny("winEarnedText")->GetComponent<Text>()->text, c.earned);
    EXPECT_EQ(FindAny("winDiamondText")->GetComponent<Text>()->text, c.total);
  }
}

TEST(WinPanelEarnings, ARestartCountsFromTheBalanceItFinds) {
  Kit kit;
  kit.Start();
  PrefsWrapper::SetDiamonds(10);
  kit.EnterMain();
  PrefsWrapper::SetDiamonds(12);
  kit.Key(Key::F);
  UIcontroller::Instance().FailMenu().Restart();
  kit.Frames(4);
  PrefsWrapper::SetDiamonds(15);
  kit.Key(Key::W);
  kit.Frames(1);
  EXPECT_EQ(FindAny("winEarnedText")->GetComponent<Text>()->text, "+3 diamonds this level");
}

// The line under the title says what killed the snake; a level lost any other way (the
// debug key) keeps the panel's own words, and the next level forgets the last cause.
TEST(FailPanelCause, NamesWhatKilledTheSnake) {
  struct Case {
    bool killed;
    game_events::KilledBy by;
    const char* line;
  };
  const Case cases[] = {
      {true, {16, 8}, "A 16 is bigger than your 8"},
      {true, {4096, 2048}, "A 4096 is bigger than your 2048"},
      {true, {0, 32}, "The robber got away with the cash"},
      {false, {}, "Out of luck this time.\nTry again!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Kit kit;
    kit.Start();
    kit.EnterMain();
    if (c.killed) GameEvent<game_events::KilledBy>::Raise(c.by);
    kit.Key(Key::F);
    kit.Frames(1);
    EXPECT_TRUE(UIcontroller::Instance().FailMenu().IsOpened());
    EXPECT_EQ(FindAny("failHint")->GetComponent<Text>()->text, c.line);
    UIcontroller::Instance().FailMenu().Restart();
    kit.Frames(4);
    kit.Key(Key::F);
    kit.Frames(1);
    EXPECT_EQ(FindAny("failHint")->GetComponent<Text>()->text, "Out of luck this time.\nTry again!");
  }
}

TEST_F(Menus, PausePanelStopsTheClockAtOnceAndSlidesOnRealTime) {
  auto& pauseButton = *FindAny("pauseButton")->GetComponent<Button>();
  pauseButton.Click();
  PauseMenu& pause = *FindObjectOfType<PauseMenu>(true);
  EXPECT_TRUE(pause.IsOpened());
  // Checked before any frame has run: the click itself stops the clock, not the end of the slide.
  EXPECT_EQ(Time::TimeScale(), 0.0f);
  EXPECT_TRUE(GameMonitor::Instance().IsOnPause());
  EXPECT_EQ(FindAny("pauseLevelText")->GetComponent<Text>()->text, "1");
  // The game clock stands at zero here, so a slide on game time would still be at its resting
  // place.
  kit.Frames(6);  // 0.1 s: on its way
  const Vector2 halfway = AnchoredOf("PauseMenu");
  EXPECT_NE(halfway, pauseRest);
  EXPECT_NE(halfway, Vector2(0, 0));
  // 18 frames since the click, 0.3 s: the slide is over.
  kit.Frames(12);
  EXPECT_EQ(AnchoredOf("PauseMenu"), Vector2(0, 0));
  EXPECT_FALSE(HudShown());
  EXPECT_TRUE(BackdropShown());

  FindAny("resumeButton")->GetComponent<Button>()->Click();
  EXPECT_EQ(Time::TimeScale(), 1.0f);
  // The panel counts as closed from the click on, while it is still sliding; only its position
  // needs the frames below.
  EXPECT_FALSE(pause.IsOpened());
  kit.Frames(18);
  EXPECT_EQ(AnchoredOf("PauseMenu"), pauseRest);
  EXPECT_TRUE(HudShown());
  EXPECT_FALSE(BackdropShown());
}

TEST_F(Menus, MainMenuButtonLeavesTheClockStoppedUntilMainStartsAgain) {
  FindAny("pauseButton")->GetComponent<Button>()->Click();
  // Any object will do as the current level; it is set so that the check below can see the button
  // clear it.
  Level::SetCurrentLevel(Ref<GameObject>(FindAny("Level1Marker")));
  FindAny("mainMenuButton")->GetComponent<Button>()->Click();
  kit.Frames(2);
  EXPECT_FALSE(Level::CurrentLevel());
  EXPECT_EQ(kit.Loaded(), std::vector<std::string>{"StartMenuScene"});
  // Leaving for the start menu does not restart the clock, so nothing there may wait on game time.
  // It runs again once the main scene has started.
  EXPECT_EQ(Time::TimeScale(), 0.0f);
  FindAny("playButton")->GetComponent<Button>()->Click();
  kit.Frames(3);
  EXPECT_EQ(Time::TimeScale(), 1.0f);
}


// The HUD's restart button sits next to pause: one tap only asks, and the run stands
// still until the answer. Cancel goes on where the run stood; Restart plays the level again.
TEST(RestartQuestion, AsksFirstAndCancelKeepsTheRun) {
  struct Case {
    const char* answer;
    bool reloads;
  };
  for (const Case& c : {Case{"restartCancelButton", false}, Case{"restartConfirmButton", true}}) {
    SCOPED_TRACE(c.answer);
    Kit fresh;
    fresh.Start();
    fresh.EnterMain();
    Ref<GameObject> marker(FindAny("Level1Marker"));
    const Vector2 rest = AnchoredOf("RestartConfirm");
    EXPECT_NE(rest, Vector2(0, 0));
    FindAny("restartButton")->GetComponent<Button>()->Click();
    RestartConfirm& ask = *FindObjectOfType<RestartConfirm>(true);
    EXPECT_TRUE(ask.IsOpened());
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_FALSE(RSceneManager::Instance().Reloading());
    fresh.Frames(2);
    EXPECT_EQ(AnchoredOf("RestartConfirm"), Vector2(0, 0));
    EXPECT_EQ(FindAny("restartConfirmTitle")->GetComponent<Text>()->text, "Restart level?");
    EXPECT_FALSE(HudShown());
    EXPECT_TRUE(BackdropShown());
    EXPECT_TRUE(marker);

    FindAny(c.answer)->GetComponent<Button>()->Click();
    EXPECT_FALSE(ask.IsOpened());
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    fresh.Frames(4);
    EXPECT_EQ(AnchoredOf("RestartConfirm"), rest);
    EXPECT_EQ(static_cast<bool>(marker), !c.reloads);
    EXPECT_TRUE(FindAny("Level1Marker"));
    EXPECT_TRUE(HudShown());
    EXPECT_FALSE(BackdropShown());
  }
}

TEST_F(Menus, RestartQuestionStaysAwayFromAnEndedLevel) {
  kit.Key(Key::F);
  FindAny("restartButton")->GetComponent<Button>()->Click();
  EXPECT_FALSE(FindObjectOfType<RestartConfirm>(true)->IsOpened());
  EXPECT_TRUE(UIcontroller::Instance().FailMenu().IsOpened());
  EXPECT_EQ(Time::TimeScale(), 1.0f);
}

}  // namespace

namespace {

TEST(Confetti, AWinFiresEveryActiveBurst) {
  Kit kit;
  kit.Start();
  kit.EnterMain();
  GameObject& effects = *FindAny("UIeffects");
  ASSERT_GE(effects.transform.ChildCount(), 2);
  GameObject& off = effects.transform.GetChild(0).gameObject;
  off.SetActive(false);  // a level maker switched one burst off
  // None may be playing beforehand, or the count after the win would prove nothing.
  for (ParticleSystem* p : effects.GetComponentsInChildren<ParticleSystem>(true)) EXPECT_FALSE(p->IsPlaying());
  kit.Key(Key::W);
  int playing = 0;
  for (ParticleSystem* p : effects.GetComponentsInChildren<ParticleSystem>(true)) {
    if (&p->gameObject == &off)
      EXPECT_FALSE(p->IsPlaying());
    else
      playing += p->IsPlaying() ? 1 : 0;
  }
  // Counts one playing system for each child except the one switched off, so each child of the
  // effects object has to hold a single system.
  EXPECT_EQ(playing, effects.transform.ChildCount() - 1);
}

}  // namespace

namespace {

// A second copy of a main-scene singleton removes its whole object and leaves the first.
template <class T>
void ExpectSecondCopyRemoved(Kit& kit, T& (*instance)()) {
  // Noted before the second copy exists, so the last check can tell whether the first one was
  // replaced.
  T* first = &instance();
  GameObject& extra = GameObject::Create("Extra");
  GameObject& child = GameObject::Create("ExtraChild");
  child.transform.SetParent(&extra.transform);
  // Added after the child is attached, so that the removal is seen to take the whole object with
  // its children, not just the component.
  extra.AddComponent<T>();
  Ref<GameObject> handle(extra), childHandle(child);
  kit.Frames(1);
  EXPECT_FALSE(handle);
  EXPECT_FALSE(childHandle);
  EXPECT_EQ(&instance(), first);
}

TEST(Singletons, SecondCopiesRemoveThemselves) {
  Kit kit;
  kit.Start();
  kit.EnterMain();
  ExpectSecondCopyRemoved<UIcontroller>(kit, &UIcontroller::Instance);
  ExpectSecondCopyRemoved<UI>(kit, &UI::Instance);
}

// Which rule each of the game's singletons follows when a second copy wakes in the main
// scene: the first stays and the newcomer's object goes, the first stays and the object is
// left to its owner (the sounds share the audio manager's object), or the newest wins
// (while one level replaces another both loops exist for a frame).
template <class T>
void ExpectSecondCopy(Kit& kit, bool firstKeeps, bool objectRemoved) {
  T* first = T::InstanceOrNull();
  Ref<GameObject> firstHandle;
  if (!first) {  // none in the main scene (the level loop): make the first one here
    first = &GameObject::Create("First").AddComponent<T>();
    firstHandle = Ref<GameObject>(first->gameObject);
  }
  GameObject& extra = GameObject::Create("Extra");
  // Only the address of this reference is used later, because the component may be gone after the
  // frame.
  T& second = extra.AddComponent<T>();
  Ref<GameObject> handle(extra);
  kit.Frames(1);
  EXPECT_EQ(!handle, objectRemoved);
  EXPECT_EQ(T::InstanceOrNull(), firstKeeps ? first : &second);
  // What survived is removed by hand, and the extra frame lets that take effect, so the next
  // singleton type does not meet leftovers.
  if (handle) Destroy(extra);
  if (firstHandle) Destroy(*firstHandle);
  kit.Frames(1);
}

TEST(Singletons, EachGameSingletonSettlesASecondCopyByItsRule) {
  Kit kit;
  kit.Start();
  kit.EnterMain();
  {
    SCOPED_TRACE("GameMonitor");
    ExpectSecondCopy<GameMonitor>(kit, true, true);
  }
  {
    SCOPED_TRACE("AudioManager");
    ExpectSecondCopy<AudioManager>(kit, true, true);
  }
  {
    SCOPED_TRACE("GameSounds");
    ExpectSecondCopy<GameSounds>(kit, true, false);
  }
  {
    SCOPED_TRACE("LevelLoop");
    ExpectSecondCopy<LevelLoop>(kit, false, false);
  }
  // The main scene's own audio manager was the second copy: it went, with its sounds.
  EXPECT_EQ(FindObjectsOfType<AudioManager>().size(), 1u);
  // The surviving sounds must sit on the surviving manager's object. If the sounds from the
  // removed copy had become the instance, the two addresses would differ.
  EXPECT_EQ(&GameSounds::InstanceOrNull()->gameObject, &AudioManager::Instance().gameObject);
}

TEST(Singletons, InstanceWithoutAMainSceneNamesWhatIsMissing) {
  Kit kit;
  kit.Start();
  // The main scene was never entered. Instance throws for callers that cannot do without the
  // object, while InstanceOrNull lets others ask first.
  EXPECT_THROW(UIcontroller::Instance(), MissingReferenceError);
  EXPECT_THROW(GameMonitor::Instance(), MissingReferenceError);
  EXPECT_EQ(UIcontroller::InstanceOrNull(), nullptr);
}

}  // namespace
