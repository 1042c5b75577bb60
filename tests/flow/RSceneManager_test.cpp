// The scene manager's three ways in (main scene created, next level after a win, restart
// after a failure), its debug switches, and what a stored level without a scene plays.
#include "flow/FlowKit.h"

#include "flow/GameMonitor.h"
#include "flow/Level.h"
#include "flow/RSceneManager.h"
#include "persistence/PrefsWrapper.h"
#include "platform/ui/UI.h"
#include "ui/FailMenu.h"
#include "ui/InGameButtons.h"
#include "ui/ShowFPS.h"
#include "ui/UIcontroller.h"
#include "ui/WinMenu.h"

using flowkit::Kit;
using Names = std::vector<std::string>;

namespace {

// Follows the scenes that are loaded and active, and the level starts reported, after each way
// into a level: creating "Main", moving on after a win, and restarting. A level load is only
// requested at first and completes over the following frames, so the tests either run frames
// before checking or check on purpose in between. The level to play comes from the stored
// preferences, which are set after Start and before "Main" loads. Changes to the scene manager's
// fields are written into the copied scene file, so they too must come before that load.
std::string Active() { return SceneManager::GetActiveScene().Name(); }

TEST(SceneManager, MainSceneCreatedLoadsLevelOneWithoutTheGroups) {
  Kit kit;
  kit.Start();
  // Used instead of EnterMain because that also runs frames, and the checks below are about the
  // state before the first one.
  kit.engine->LoadSceneNow("Main");
  // The choice and the load request happen while "Main" is created.
  RSceneManager& manager = RSceneManager::Instance();
  EXPECT_EQ(manager.NextSceneName(), "Level1");
  EXPECT_EQ(manager.LevelEnumIndex(), 0);
  EXPECT_EQ(ShowFPS::customValues().count("First line cor"), 1u);
  EXPECT_EQ(ShowFPS::customValues().count("If not reloading in cor"), 1u);
  // One frame brings the level in beside "Main"; it is checked as the active scene only after two
  // more.
  kit.Frames(1);
  EXPECT_EQ(kit.Loaded(), (Names{"Main", "Level1"}));
  kit.Frames(2);
  EXPECT_EQ(Active(), "Level1");
  EXPECT_EQ(kit.LevelStarts(), std::vector<int>{1});
}

TEST(SceneManager, LevelTwoAsksTheSelectionForIndexOne) {
  Kit kit;
  kit.Start();
  PrefsWrapper::SetLevel(2);
  kit.EnterMain();
  EXPECT_EQ(kit.Loaded(), (Names{"Main", "Level2"}));
  // Stored level 2 minus one. Unlike level 1, this goes through the groups.
  EXPECT_EQ(RSceneManager::Instance().LevelEnumIndex(), 1);
}

TEST(SceneManager, NextLevelLoadsTheNewSceneUnloadsTheOldAndStartsIt) {
  Kit kit;
  kit.Start();
  kit.EnterMain();
  // The win raises the stored level to 2, which is the level NextLevel then loads.
  kit.Key(Key::W);
  GameMonitor& monitor = GameMonitor::Instance();
  ASSERT_TRUE(monitor.IsGameEnded());
  UIcontroller::Instance().WinMenu().NextLevel();
  // Reload ran at once; the load was only requested.
  EXPECT_FALSE(monitor.IsGameEnded());
  EXPECT_FALSE(SceneManager::IsLoaded("Level1"));
  // While waiting for the new scene the monitor is reloaded every frame.
  monitor.SetIsGameEnded(true);
  kit.Frames(1);
  EXPECT_EQ(kit.Loaded(), (Names{"Main", "Level2"}));
  kit.Frames(1);
  EXPECT_FALSE(monitor.IsGameEnded());
  kit.Frames(2);
  EXPECT_EQ(Active(), "Level2");
  // One start per level, in order; the repeated reloads of the monitor add none.
  EXPECT_EQ(kit.LevelStarts(), (std::vector<int>{1, 2}));
  EXPECT_EQ(kit.DesignEvents("LevelCompleted"), Names{"1"});
  EXPECT_FALSE(UIcontroller::Instance().WinMenu().IsOpened());
}

TEST(SceneManager, RestartReloadsTheSameSceneWithoutALevelStart) {
  Kit kit;
  kit.Start();
  PrefsWrapper::SetLevel(3);
  kit.EnterMain();
  ASSERT_EQ(kit.Loaded(), (Names{"Main", "Level3"}));
  GameObject* oldMarker = flowkit::FindAny("Level3Marker");
  // Follows the marker of the first copy. A scene of the same name is loaded afterwards, so only
  // this handle going false shows that the old copy was really replaced.
  Ref<GameObject> oldHandle(oldMarker);
  kit.Key(Key::F);
  // The stored level changes meanwhile (debug key): the restart still plays Level3.
  kit.Key(Key::Space);
  UIcontroller::Instance().FailMenu().Restart();
  // Checked before any frame runs: the restart has begun and the old copy no longer counts as
  // loaded, while the new one is still to come.
  EXPECT_TRUE(RSceneManager::Instance().Reloading());
  EXPECT_FALSE(SceneManager::IsLoaded("Level3"));
  kit.Frames(4);
  EXPECT_EQ(kit.Loaded(), (Names{"Main", "Level3"}));
  EXPECT_EQ(Active(), "Level3");
  EXPECT_FALSE(oldHandle);
  EXPECT_TRUE(flowkit::FindAny("Level3Marker"));
  EXPECT_FALSE(RSceneManager::Instance().Reloading());
  // Still the single start from entering the level; the restart adds none.
  EXPECT_EQ(kit.LevelStarts(), std::vector<int>{3});
  EXPECT_EQ(kit.DesignEvents("LevelFailed"), Names{"3"});
  // The wait for the new copy cleared the level state and closed the fail panel.
  EXPECT_FALSE(GameMonitor::Instance().IsGameEnded());
  EXPECT_FALSE(UIcontroller::Instance().FailMenu().IsOpened());
}

TEST(SceneManager, LoadLevelOffLoadsNoLevel) {
  Kit kit;
  kit.SetSceneManager({{"_LOAD_LEVEL", false}});
  kit.Start();
  kit.EnterMain();
  EXPECT_EQ(kit.Loaded(), Names{"Main"});
  EXPECT_TRUE(kit.LevelStarts().empty());
}

TEST(SceneManager, DebugModeOverwritesProgressOnEveryCreation) {
  Kit kit;
  kit.SetSceneManager({{"_DEBUG", true}, {"_debugLevel", 3}});
  kit.Start();
  // These four values all differ from what debug mode writes, so each check below can fail if its
  // value is left alone.
  PrefsWrapper::SetLevel(9);
  PrefsWrapper::SetMaxLevelReached(9);
  PrefsWrapper::SetLastLevelDigit(64);
  PrefsWrapper::SetDiamonds(40);
  kit.EnterMain();
  EXPECT_EQ(PrefsWrapper::MaxLevelReached(), 3);
  EXPECT_EQ(PrefsWrapper::Level(), 3);
  // One below the debug level: 3 - 1.
  EXPECT_EQ(PrefsWrapper::LastLevelDigit(), 2);
  EXPECT_EQ(PrefsWrapper::Diamonds(), 0);
  EXPECT_EQ(kit.Loaded(), (Names{"Main", "Level3"}));
  EXPECT_EQ(kit.LevelStarts(), std::vector<int>{3});
  // Winning moves on, but the next creation of "Main" is back at 3.
  kit.Key(Key::W);
  EXPECT_EQ(PrefsWrapper::Level(), 4);
  // Loads "Main" again, so its creation code runs a second time and puts the level back from 4 to
  // 3.
  InGameButtons::Restart();
  kit.Frames(4);
  EXPECT_EQ(PrefsWrapper::Level(), 3);
  EXPECT_EQ(kit.Loaded(), (Names{"Main", "Level3"}));
}

TEST(SceneManager, StoredLevelsWithoutASceneStillPlayOne) {
  struct Case {
    int stored;
    const char* scene;
  };
  // Below 1 the first level plays; far past the authored groups the last group goes on.
  for (Case c : {Case{0, "Level1"}, Case{-4, "Level1"}, Case{250000, nullptr}}) {
    // A new kit for each case, so no scene, event or stored value carries over from the one
    // before.
    Kit kit;
    kit.Start();
    PrefsWrapper::SetLevel(c.stored);
    kit.EnterMain();
    const Names loaded = kit.Loaded();
    // Must hold before `loaded[1]` is read. The entry at 0 is "Main" and the level follows it.
    ASSERT_EQ(loaded.size(), 2u) << "stored level " << c.stored;
    if (c.scene)
      EXPECT_EQ(loaded[1], c.scene) << "stored level " << c.stored;
    else
      EXPECT_NE(loaded[1], "Level1") << "a drawn level";
    // The event carries the stored number unchanged, even where another level plays: -4 is
    // reported while "Level1" is loaded.
    EXPECT_EQ(kit.LevelStarts(), std::vector<int>{c.stored});
  }
}

TEST(SceneManager, InGameLevelButtonsReloadMainForTheNewNumber) {
  Kit kit;
  kit.Start();
  PrefsWrapper::SetLevel(2);
  kit.EnterMain();
  // Gives the current level a value, so that the check after the click can see it being cleared.
  Level::SetCurrentLevel(Ref<GameObject>(flowkit::FindAny("Level2Marker")));
  struct Case {
    const char* button;
    int level;
    const char* scene;
  };
  // The cases build on each other, from 2 to 3, back to 2, then to 1, so their order matters.
  for (Case c : {Case{"nextLevelButton", 3, "Level3"}, Case{"prevLevelButton", 2, "Level2"},
                 Case{"prevLevelButton", 1, "Level1"}}) {
    // Looked up afresh each time, because every click reloads "Main" and replaces its buttons.
    flowkit::FindAny(c.button)->GetComponent<Button>()->Click();
    EXPECT_FALSE(Level::CurrentLevel());
    EXPECT_EQ(PrefsWrapper::Level(), c.level);
    kit.Frames(4);
    EXPECT_EQ(kit.Loaded(), (Names{"Main", c.scene})) << c.button << " to " << c.level;
    EXPECT_EQ(Active(), c.scene);
  }
}

}  // namespace

namespace {

TEST(SceneManager, LevelStartWaitsForTheServiceWithTheLevelOfTheRequest) {
  Kit kit;
  kit.Start();
  // Can only be set after Start, which creates the analytics backend.
  kit.analytics->initialized = false;
  PrefsWrapper::SetLevel(2);
  kit.EnterMain(10);
  EXPECT_TRUE(kit.LevelStarts().empty());
  // Changed while the event is still waiting. A start reported as 2 therefore shows that the level
  // was kept from the request and not read on sending.
  PrefsWrapper::SetLevel(5);
  kit.analytics->initialized = true;
  kit.Frames(1);
  EXPECT_EQ(kit.LevelStarts(), std::vector<int>{2});
  // More frames with the service ready, to show that the waiting event is sent once and not
  // repeated.
  kit.Frames(5);
  EXPECT_EQ(kit.LevelStarts(), std::vector<int>{2});
}

}  // namespace

namespace {

TEST(SceneManager, RestartBeforeAnyLevelLoadsTheStoredOne) {
  Kit kit;
  kit.SetSceneManager({{"_LOAD_LEVEL", false}});
  kit.Start();
  PrefsWrapper::SetLevel(4);
  kit.EnterMain();
  ASSERT_EQ(kit.Loaded(), Names{"Main"});
  // The HUD's button asks first; the answer Restart is what loads the level.
  flowkit::FindAny("restartButton")->GetComponent<Button>()->Click();
  flowkit::FindAny("restartConfirmButton")->GetComponent<Button>()->Click();
  kit.Frames(3);
  EXPECT_EQ(kit.Loaded(), (Names{"Main", "Level4"}));
  EXPECT_EQ(Active(), "Level4");
}

}  // namespace
