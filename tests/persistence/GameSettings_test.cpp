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
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// A run here is one Engine over a folder that belongs to the test. StartRun drops the engine and
// resets GameSettings but keeps the folder, so what a test reads afterwards has come through the
// file and not from memory. The process id and test name in the path keep tests running side by
// side apart.
class GameSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _folder = fs::temp_directory_path() / ("tally-settings-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(_folder);
    // The name of a parameterized test holds a slash, as in StartsWithBothOnAndNamesTheFile/0, so
    // the path can be two levels deep and plain create_directory would fail.
    fs::create_directories(_folder);
    StartRun();
  }
  void TearDown() override {
    _engine.reset();
    GameSettings::Reset();
    // The first test ends with haptics off; switching them on here keeps that from reaching the
    // next test in the same process.
    Haptics::SetEnabled(true);
    fs::remove_all(_folder);
  }
  void StartRun() {
    // The old engine goes first: assigning the new one straight to the pointer would build it
    // while the old one still lived.
    _engine.reset();
    GameSettings::Reset();
    EngineConfig config = StrictEngineConfig(kClockSeed);
    config.inMemoryServices = false;  // the switches go through the real prefs file
    config.dataFolder = _folder;
    _engine = std::make_unique<Engine>(config);
    auto haptics = std::make_unique<CountingHapticsBackend>();
    // Taken before the move empties the local pointer. The engine gets the ownership, so this
    // pointer is good for the current run only and each StartRun sets it again.
    _haptics = haptics.get();
    _engine->SetHapticsBackend(std::move(haptics));
  }
  void Write(const std::string& text) { std::ofstream(_folder / "settings.json") << text; }
  fs::path _folder;
  std::unique_ptr<Engine> _engine;
  CountingHapticsBackend* _haptics = nullptr;
};

TEST_F(GameSettingsTest, BothOnAtFirstAndEachSwitchSurvivesTheRun) {
  EXPECT_TRUE(GameSettings::SoundOn());
  EXPECT_TRUE(GameSettings::HapticsOn());
  EXPECT_FALSE(fs::exists(_folder / "settings.json"));
  GameSettings::SetSoundOn(false);
  StartRun();
  EXPECT_FALSE(GameSettings::SoundOn());
  EXPECT_TRUE(GameSettings::HapticsOn());
  GameSettings::SetHapticsOn(false);
  // Saved while haptics are already off: this write must carry the other switch along, or the next
  // run would find haptics on again.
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
  // Three ways to be broken: not JSON, JSON that is no object, and an object whose value has the
  // wrong type.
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

int LogLinesWith(const std::string& fragment) {
  int n = 0;
  for (const std::string& line : Debug::Captured()) n += line.find(fragment) != std::string::npos;
  return n;
}

// What is planted under the settings file's name: nothing hangs the start or is read
// without end, both switches stay on, the log names the file and says why, and what
// could not be read is never saved over.
struct PlantedSettings {
  const char* what;
  std::function<void(const fs::path& file)> plant;
  const char* log;  // the one log line naming the file holds this
  bool readable;    // a flip of a switch may rewrite the file
};

void PrintTo(const PlantedSettings& p, std::ostream* os) { *os << p.what; }

class SettingsPlanted : public GameSettingsTest, public ::testing::WithParamInterface<PlantedSettings> {};

TEST_P(SettingsPlanted, StartsWithBothOnAndNamesTheFile) {
  const PlantedSettings& p = GetParam();
  const fs::path file = _folder / "settings.json";
  p.plant(file);
  StartRun();
  // The count starts after StartRun, so the one expected line has to come from the first query
  // below, and the second query must not add another.
  Debug::ClearCapture();
  EXPECT_TRUE(GameSettings::HapticsOn());  // with no writer, a blocking open of a FIFO hangs here
  EXPECT_TRUE(GameSettings::SoundOn());
  EXPECT_EQ(LogLinesWith("Settings file " + file.string() + " " + p.log), 1);
  // symlink_status looks at the link itself, so a save that put a regular file in place of the
  // FIFO or the link would show as a changed type.
  const auto kind = fs::symlink_status(file).type();
  GameSettings::SetSoundOn(false);
  if (p.readable) {
    StartRun();
    EXPECT_FALSE(GameSettings::SoundOn()) << "the flip rewrote the file whole";
  } else {
    EXPECT_EQ(fs::symlink_status(file).type(), kind) << "not saved over";
    EXPECT_EQ(LogLinesWith("Settings not saved: " + file.string()), 1);
  }
}

// In the NUL case the object takes bytes 0 to 15, so the NUL is byte 16 and column 17; the length
// 18 is given because a plain C string would end at the NUL. In both readable cases the text says
// sound off, yet the test expects it on: nothing from a rejected text may be used.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsPlanted,
    ::testing::Values(
        PlantedSettings{"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); },
                        "is not a regular file; sound and haptics stay on and nothing is saved over it", false},
        PlantedSettings{"a link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
                        "is not a regular file", false},
        PlantedSettings{"a 300 MB file",
                        [](const fs::path& f) {
                          std::ofstream(f) << "{}";
                          fs::resize_file(f, 300'000'000);  // sparse: costs no disk
                        },
                        "is 300000000 bytes, more than a settings file can be (65536)", false},
        PlantedSettings{"a NUL byte after the object",
                        [](const fs::path& f) { std::ofstream(f, std::ios::binary) << std::string("{\"sound\": false}\0x", 18); },
                        "has a NUL byte at byte 16 (line 1, column 17); sound and haptics stay on", true},
        PlantedSettings{"bytes after the object",
                        [](const fs::path& f) { std::ofstream(f) << "{\"sound\": false} {\"haptics\": false}"; },
                        "is not valid JSON", true}));

TEST_F(GameSettingsTest, AByteOrderMarkIsReadPastAndSaid) {
  // Sound off in the file tells a real read from a fallback, which would give both on.
  Write("\xEF\xBB\xBF{\"sound\": false, \"haptics\": true}");
  StartRun();
  Debug::ClearCapture();
  EXPECT_FALSE(GameSettings::SoundOn());
  EXPECT_TRUE(GameSettings::HapticsOn());
  EXPECT_EQ(LogLinesWith("Settings file " + (_folder / "settings.json").string() +
                         " starts with a UTF-8 byte order mark; read it as if it had none"),
            1);
}

TEST_F(GameSettingsTest, HapticsSwitchedOffDropsEveryPulse) {
  GameSettings::SetHapticsOn(false);
  Haptics::Light();
  Haptics::Heavy();
  EXPECT_EQ(_haptics->light + _haptics->heavy, 0);
  GameSettings::SetHapticsOn(true);
  // Exactly one pulse: those dropped while the switch was off are not kept and played later.
  Haptics::Heavy();
  EXPECT_EQ(_haptics->heavy, 1);
}
