// The phone taking the game away: sent to the background in the middle of a level, the game
// pauses as the pause button does and stays paused when it comes back; at any other moment
// nothing happens.
#include "flow/FlowKit.h"

#include "flow/GameMonitor.h"
#include "platform/core/Time.h"
#include "ui/AppLifecycle.h"
#include "ui/PauseMenu.h"
#include "ui/UIcontroller.h"
#include "ui/WinMenu.h"

using flowkit::Kit;

namespace {

class AppLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit.Start();
    kit.EnterMain();
  }
  void Frame(bool paused, bool resumed = false) {
    FrameInput input;
    input.appPaused = paused;
    input.appResumed = resumed;
    kit.engine->Frame(1.0f / 60.0f, input);
  }
  PauseMenu& Pause() { return *FindObjectOfType<PauseMenu>(true); }
  Kit kit;
};

TEST_F(AppLifecycleTest, BackgroundPausesTheLevelAndItStaysPausedOnReturn) {
  Frame(false);
  ASSERT_TRUE(AppLifecycle::LevelInPlay());
  EXPECT_FALSE(Pause().IsOpened());

  Frame(true);
  EXPECT_TRUE(Pause().IsOpened());
  EXPECT_TRUE(GameMonitor::Instance().IsOnPause());
  EXPECT_EQ(Time::TimeScale(), 0.0f);

  Frame(false, true);
  kit.Frames(30);
  EXPECT_TRUE(Pause().IsOpened()) << "coming back must not resume by itself";
  EXPECT_EQ(Time::TimeScale(), 0.0f);

  Pause().Resume();
  kit.Frames(2);
  EXPECT_FALSE(Pause().IsOpened());
  EXPECT_EQ(Time::TimeScale(), 1.0f);
}

TEST_F(AppLifecycleTest, NothingHappensOnceTheLevelHasEnded) {
  GameMonitor::Instance().Win();
  kit.Frames(90);
  ASSERT_TRUE(GameMonitor::Instance().IsGameEnded());
  Frame(true);
  EXPECT_FALSE(Pause().IsOpened()) << "the win panel must not get the pause panel over it";
  EXPECT_TRUE(UIcontroller::Instance().WinMenu().IsOpened());
}

TEST_F(AppLifecycleTest, APausedGameIsNotPausedTwice) {
  Frame(true);
  ASSERT_TRUE(Pause().IsOpened());
  EXPECT_FALSE(AppLifecycle::LevelInPlay());
  Frame(true);
  Pause().Resume();
  kit.Frames(2);
  EXPECT_FALSE(Pause().IsOpened()) << "one resume must be enough after two focus losses";
}

}  // namespace
