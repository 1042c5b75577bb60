// The sound and haptics switches: kept in their own file beside the progress, read back by
// the next run, a broken file read as both on (and said in the log), haptics really muted.
#include "TestEngine.h"
#include "persistence/GameSettings.h"

#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/engine/Engine.h"
#include "platform/services/Backends.h"
#include "platform/services/Services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

// Runs each test on a real settings file in a temporary folder of its own, named after the process
// and the test so that parallel runs do not collide. StartRun stands for a restart of the game: it
// drops the engine and the settings held in memory, so whatever a test reads next has to come from
// the folder.
class GameSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _folder = fs::temp_directory_path() / ("tally-settings-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(_folder);
    fs::create_directories(_folder);
    StartRun();
  }
  void TearDown() override {
    // The engine goes first, while its data folder still exists. The settings and the haptics
    // switch are reached through static calls, so they are put back here to keep one test from
    // affecting the next.
    _engine.reset();
    GameSettings::Reset();
    Haptics::SetEnabled(true);
    fs::remove_all(_folder);
  }
  void StartRun() {
    // Without this reset, make_unique would build the new engine while the old one was still
    // alive.
    _engine.reset();
    GameSettings::Reset();
    EngineConfig config = StrictEngineConfig(kClockSeed);
    config.inMemoryServices = false;  // the switches go through the real prefs file
    config.dataFolder = _folder;
    _engine = std::make_unique<Engine>(config);
    auto haptics = std::make_unique<CountingHapticsBackend>();
    // The engine takes ownership of the backend, so this plain pointer is valid only as long as
    // that engine; each StartRun replaces it.
    _haptics = haptics.get();
    _engine->SetHapticsBackend(std::move(haptics));
  }
  // The temporary stream closes at the end of the statement, so the text is fully written before a
  // following StartRun reads it.
  void Write(const std::string& text) { std::ofstream(_folder / "settings.json") << text; }
  fs::path _folder;
  std::unique_ptr<Engine> _engine;
  CountingHapticsBackend* _haptics = nullptr;
};

TEST_F(GameSettingsTest, BothOnAtFirstAndEachSwitchSurvivesTheRun) {
  EXPECT_TRUE(GameSettings::SoundOn());
  EXPECT_TRUE(GameSettings::HapticsOn());
  // Reading the defaults must not create the file.
  EXPECT_FALSE(fs::exists(_folder / "settings.json"));
  GameSettings::SetSoundOn(false);
  StartRun();
  EXPECT_FALSE(GameSettings::SoundOn());
  EXPECT_TRUE(GameSettings::HapticsOn());
  // The two switches now change in opposite directions, so a value shared between them would show
  // up after the restart.
  GameSettings::SetHapticsOn(false);
  GameSettings::SetSoundOn(true);
  StartRun();
  EXPECT_TRUE(GameSettings::SoundOn());
  EXPECT_FALSE(GameSettings::HapticsOn());
}

TEST_F(GameSettingsTest, ProgressKeysStayTheirOwn) {
  PrefsWrapper::SetLevel(7);
  GameSettings::SetSoundOn(false);
  StartRun();
  EXPECT_EQ(PrefsWrapper::Level(), 7);
  EXPECT_FALSE(GameSettings::SoundOn());
  std::ifstream in(_folder / "settings.json");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("Level"), std::string::npos);
}

TEST_F(GameSettingsTest, ABrokenFileReadsAsBothOnAndIsNamedInTheLog) {
  // Three kinds of damage: text that does not parse, valid JSON whose root is not an object, and
  // an object with a number in place of a switch.
  for (const char* text : {"{not json", "[1,2]", "{\"sound\": 3}"}) {
    SCOPED_TRACE(text);
    Write(text);
    StartRun();
    EXPECT_TRUE(GameSettings::SoundOn());
    EXPECT_TRUE(GameSettings::HapticsOn());
    bool named = false;
    for (const std::string& line : Debug::Captured())
      named = named || line.find("settings.json") != std::string::npos;
    EXPECT_TRUE(named);
  }
}

TEST_F(GameSettingsTest, HapticsSwitchedOffDropsEveryPulse) {
  GameSettings::SetHapticsOn(false);
  Haptics::Light();
  Haptics::Heavy();
  EXPECT_EQ(_haptics->light + _haptics->heavy, 0);
  GameSettings::SetHapticsOn(true);
  Haptics::Heavy();
  // Exactly one: the pulses dropped while the switch was off are not replayed when it comes back
  // on.
  EXPECT_EQ(_haptics->heavy, 1);
}
