// Two runs of the game in one process (the level check plays many) share none of the
// game's own state: the local store writes into its own engine's data folder, a merge
// cascade, the mediator's subscribers, the level flags, the posted overlay lines, the
// settings and debug mode are each the engine's, one after the other and side by side.
#include "TestEngine.h"

#include "flow/Level.h"
#include "persistence/GameSettings.h"
#include "persistence/LocalStorage.h"
#include "ui/DebugMode.h"
#include "ui/GameFeedback.h"
#include "ui/ShowFPS.h"
#include "util/ICommand.h"
#include "util/Mediator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Ping : ICommand {};

class SeparateRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("tally-runs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(std::random_device{}()));
    fs::create_directories(root);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  EngineConfig Run(const std::string& folder, bool debug = false) const {
    EngineConfig config = StrictEngineConfig(4);
    config.dataFolder = root / folder;
    config.debug = debug;
    return config;
  }
  int GoldIn(const std::string& folder) const {
    auto store = LocalStorage::ReadFile(root / folder / "data.dt");
    if (!store || !store->Find("gold")) return -1;
    return store->Find("gold")->AsInt32();
  }
  fs::path root;
};

TEST_F(SeparateRuns, TheLocalStoreOfARunIsItsOwnDataFolders) {
  {
    Engine first(Run("first"));
    LocalStorage::SetGold(5);
  }
  Engine second(Run("second"));
  EXPECT_EQ(LocalStorage::Gold(), 0) << "the second folder holds no store yet";
  LocalStorage::SetGold(7);
  EXPECT_EQ(GoldIn("first"), 5);
  EXPECT_EQ(GoldIn("second"), 7);

  Engine third(Run("third"));
  LocalStorage::SetGold(11);
  {
    Engine::Scope in(second);
    EXPECT_EQ(LocalStorage::Gold(), 7);
    LocalStorage::SetGold(8);
  }
  EXPECT_EQ(LocalStorage::Gold(), 11);
  EXPECT_EQ(GoldIn("second"), 8);
  EXPECT_EQ(GoldIn("third"), 11);
}

TEST_F(SeparateRuns, AMergeInANewRunStartsACascadeOfItsOwn) {
  {
    Engine first(Run("first"));
    first.RunFrames(60);
    GameFeedback::Merged();
    GameFeedback::Merged();
    ASSERT_EQ(GameFeedback::CascadeLength(), 2);
  }
  // Its clock is a little ahead of the first run's last merge: to a cascade kept for the
  // process this would be the third merge.
  Engine second(Run("second"));
  second.RunFrames(62);
  GameFeedback::Merged();
  EXPECT_EQ(GameFeedback::CascadeLength(), 1);

  Engine third(Run("third"));
  third.RunFrames(62);
  GameFeedback::Merged();
  EXPECT_EQ(GameFeedback::CascadeLength(), 1);
  {
    Engine::Scope in(second);
    GameFeedback::Merged();
    EXPECT_EQ(GameFeedback::CascadeLength(), 2);
  }
  EXPECT_EQ(GameFeedback::CascadeLength(), 1);
}

TEST_F(SeparateRuns, SubscribersFlagsAndSettingsStayWithTheirRun) {
  int heardInFirst = 0;
  {
    Engine first(Run("first", true));
    Mediator::Subscribe(MediatorCallback<Ping>([&](const Ping&) { ++heardInFirst; }));
    Level::SetIsLevelCompleted(true);
    ShowFPS::AddOrReplaceValue("seed", "4", 10);
    GameSettings::SetSoundOn(false);
    EXPECT_TRUE(DebugMode::On()) << "from the configuration";
  }
  Engine second(Run("second"));
  EXPECT_FALSE(Mediator::HasEntry<Ping>());
  Mediator::Publish(Ping{});
  EXPECT_EQ(heardInFirst, 0);
  EXPECT_FALSE(Level::IsLevelCompleted());
  EXPECT_TRUE(ShowFPS::customValues().empty());
  EXPECT_TRUE(GameSettings::SoundOn());
  EXPECT_FALSE(DebugMode::On());

  int heardInSecond = 0;
  Mediator::Subscribe(MediatorCallback<Ping>([&](const Ping&) { ++heardInSecond; }));
  Engine third(Run("third", true));
  EXPECT_TRUE(DebugMode::On());
  DebugMode::Set(false);
  Mediator::Publish(Ping{});
  EXPECT_EQ(heardInSecond, 0) << "the third run has no subscribers";
  {
    Engine::Scope in(second);
    Mediator::Publish(Ping{});
    EXPECT_EQ(heardInSecond, 1);
    EXPECT_FALSE(DebugMode::On());
    DebugMode::Set(true);
  }
  EXPECT_FALSE(DebugMode::On());
}

}  // namespace
