// The game monitor's win / fail / pause / reload behaviour, driven by the debug keys on the
// real main scene with a stand-in level.
#include "flow/FlowKit.h"

#include "flow/GameMonitor.h"
#include "persistence/PrefsWrapper.h"
#include "platform/ui/UI.h"
#include "ui/FailMenu.h"
#include "ui/UIcontroller.h"
#include "ui/WinMenu.h"

#include <algorithm>
#include <limits>

using flowkit::Kit;

namespace {

// Plays the debug keys against the copied main scene and checks what they leave behind: analytics
// events, stored progress, monitor flags and visible menus. A table row gives a stored level and a
// key list, and the parameterised test turns it into one run and compares the end state. The later
// tests cover the log, the spent-time clock, a duplicate monitor and progress at the limits of
// int. Each test that needs an engine builds its own Kit, then starts it, sets the stored level
// and enters "Main", in that order, because the level is chosen while "Main" loads.
struct MonitorCase {
  const char* name;
  int startLevel;
  std::vector<Key> keys;
  std::vector<std::string> completed;  // "LevelCompleted" values, in order
  std::vector<std::string> failed;     // "LevelFailed" values, in order
  int level;
  int maxLevel;
  bool ended, winned, winOpen, failOpen, hudShown, backdropShown;
};

class GameMonitorTable : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(GameMonitorTable, KeysGiveEventsProgressAndMenus) {
  const MonitorCase& c = GetParam();
  Kit kit;
  kit.Start();
  PrefsWrapper::SetLevel(c.startLevel);
  kit.EnterMain();
  // Each key gets a frame of its own, so {F, W} means a fail in one frame and a win in the next,
  // not both at once.
  for (Key key : c.keys) kit.Key(key);
  // Key-free frames, so that a change that lands a frame after the last key is still seen by the
  // checks.
  kit.Frames(2);

  GameMonitor& monitor = GameMonitor::Instance();
  UIcontroller& ui = UIcontroller::Instance();
  // DesignEvents gives the values as whole-number strings in the order sent, so this checks count,
  // order and level number together.
  EXPECT_EQ(kit.DesignEvents("LevelCompleted"), c.completed);
  EXPECT_EQ(kit.DesignEvents("LevelFailed"), c.failed);
  EXPECT_EQ(PrefsWrapper::Level(), c.level);
  EXPECT_EQ(PrefsWrapper::MaxLevelReached(), c.maxLevel);
  EXPECT_EQ(monitor.IsGameEnded(), c.ended);
  EXPECT_EQ(monitor.IsGameWinned(), c.winned);
  EXPECT_EQ(ui.WinMenu().IsOpened(), c.winOpen);
  EXPECT_EQ(ui.FailMenu().IsOpened(), c.failOpen);
  // FindAny also walks inactive objects, which is what lets a hidden HUD be found and checked.
  EXPECT_EQ(flowkit::FindAny("InGameUI")->ActiveSelf(), c.hudShown);
  EXPECT_EQ(flowkit::FindAny("BackGround")->ActiveSelf(), c.backdropShown);
}

// Rows fill MonitorCase by position, so the six closing flags must keep the field order. The
// stored level and the highest level move separately: "ThreeWinsOnLevelFour" goes from level 4 to
// 7, while the highest goes from its initial 1 to 4, one step per win. Row names become test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameMonitorTable,
    ::testing::Values(
        MonitorCase{"TwoFailsSendOneEvent", 1, {Key::F, Key::F}, {}, {"1"}, 1, 1, true, false, false, true, false, true},
        MonitorCase{"FailAfterWinDoesNothing", 1, {Key::W, Key::F}, {"1"}, {}, 2, 2, true, true, true, false, false, true},
        // The win panel opens first, then closing the fail panel shows the HUD and hides the
        // shared backdrop again: the order of the registered menus decides.
        MonitorCase{"WinAfterFailOpensWin", 3, {Key::F, Key::W}, {"3"}, {"3"}, 4, 2, true, true, true, false, true, false},
        MonitorCase{"ThreeWinsOnLevelFour", 4, {Key::W, Key::W, Key::W}, {"4", "5", "6"}, {}, 7, 4, true, true, true,
                    false, false, true},
        MonitorCase{"SpaceThenWinAdvancesFromOne", 5, {Key::Space, Key::W}, {"1"}, {}, 2, 2, true, true, true, false,
                    false, true},
        MonitorCase{"NothingPressed", 2, {}, {}, {}, 2, 1, false, false, false, false, true, false}),
    [](const ::testing::TestParamInfo<MonitorCase>& info) { return std::string(info.param.name); });

TEST(GameMonitor, SpaceLogsTheLevelReadBack) {
  Kit kit;
  kit.Start();
  PrefsWrapper::SetLevel(6);
  kit.EnterMain();
  kit.Key(Key::Space);
  const auto& log = Debug::Captured();
  // Level 6 was stored before, so reading back 1 shows that Space replaced the value and did not
  // merely log it.
  EXPECT_NE(std::find(log.begin(), log.end(), "Level prefs reloaded, now current level is: 1"), log.end());
  EXPECT_EQ(PrefsWrapper::Level(), 1);
  kit.Key(Key::W);
  EXPECT_NE(std::find(log.begin(), log.end(), "WinCalled"), log.end());
}

TEST(GameMonitor, SpentTimeStopsWhilePausedAndRestartsOnReload) {
  Kit kit;
  kit.Start();
  kit.EnterMain();
  GameMonitor& monitor = GameMonitor::Instance();
  // 30 frames of 1/60 s are about 0.5 s, comfortably over the 0.4 checked below.
  kit.Frames(30);
  const float before = monitor.SpentTime();
  EXPECT_GT(before, 0.4f);
  monitor.Pause();
  kit.Frames(30);
  // The frames still run while paused, but with a time scale of 0 they add nothing to the spent
  // time.
  EXPECT_FLOAT_EQ(monitor.SpentTime(), before);
  EXPECT_TRUE(monitor.IsOnPause());
  EXPECT_EQ(Time::TimeScale(), 0.0f);

  // Reload clears the flags but leaves the clock stopped.
  monitor.Reload();
  EXPECT_FALSE(monitor.IsOnPause());
  EXPECT_EQ(Time::TimeScale(), 0.0f);
  EXPECT_EQ(monitor.SpentTime(), 0.0f);
  monitor.UnPause();
  // Six frames of 1/60 s make 0.1 s; the tolerance of 0.02 leaves room for one frame (about 0.017)
  // more or less.
  kit.Frames(6);
  EXPECT_NEAR(monitor.SpentTime(), 0.1f, 0.02f);
}

TEST(GameMonitor, MainSceneNeverStartsPaused) {
  Kit kit;
  kit.Start();
  // Stops the clock before "Main" exists, as if the game had been left while paused; entering the
  // scene has to set it back to 1.
  Time::SetTimeScale(0);
  kit.EnterMain();
  EXPECT_EQ(Time::TimeScale(), 1.0f);
}

TEST(GameMonitor, SecondMonitorRemovesItsObject) {
  Kit kit;
  kit.Start();
  kit.EnterMain();
  GameMonitor* first = &GameMonitor::Instance();
  GameObject& extra = GameObject::Create("ExtraMonitor");
  extra.AddComponent<GameMonitor>();
  // The frame below destroys the object, so `extra` must not be used after it. The Ref can still
  // be asked, and reads false once the object is gone.
  Ref<GameObject> handle(extra);
  kit.Frames(1);
  EXPECT_FALSE(handle);
  EXPECT_EQ(&GameMonitor::Instance(), first);
}

}  // namespace

namespace {

// A hand-edited store can hold any int: progress stops at the ends of the range rather
// than wrapping round, and the HUD still names the true next level.
TEST(GameMonitor, ProgressIsHeldAtTheTopOfTheRange) {
  constexpr int kTop = std::numeric_limits<int>::max();
  Kit kit;
  kit.Start();
  PrefsWrapper::SetLevel(kTop);
  PrefsWrapper::SetMaxLevelReached(kTop);
  kit.EnterMain();
  // This is kTop + 1, which does not fit an int, so the text has to come from a wider type.
  EXPECT_EQ(flowkit::FindAny("nextlevelText")->GetComponent<Text>()->text, "2147483648");
  kit.Key(Key::W);
  EXPECT_EQ(PrefsWrapper::Level(), kTop);
  EXPECT_EQ(PrefsWrapper::MaxLevelReached(), kTop);
  // One below the stored level, which the win could not raise: 2147483647 - 1.
  EXPECT_EQ(flowkit::FindAny("winLevelText")->GetComponent<Text>()->text, "2147483646");
}

TEST(PrefsWrapper, OffsetTable) {
  constexpr int kTop = std::numeric_limits<int>::max();
  constexpr int kBottom = std::numeric_limits<int>::min();
  struct Case {
    int value, delta, result;
  };
  // Only a step past either end is held. Zero is no limit (0 - 1 gives -1), and stepping back from
  // the top works normally.
  for (Case c : {Case{1, 1, 2}, Case{1, -1, 0}, Case{0, -1, -1}, Case{kTop, 1, kTop}, Case{kBottom, -1, kBottom},
                 Case{kTop, -1, kTop - 1}})
    EXPECT_EQ(PrefsWrapper::Offset(c.value, c.delta), c.result) << c.value << " + " << c.delta;
}

}  // namespace
