// --census: a line on stderr at the first level start and every N-th after it, saying what
// the engine holds, so that a long autopilot run can be watched from outside for what it
// leaves behind.
#include "app/GameRun.h"

#include "platform/engine/Platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

TEST(Census, TheLineSaysWhatTheEngineHoldsAndHowMuchLiesOutsideTheLevel) {
  struct Case {
    double residentMiB;
    const char* line;
  } cases[] = {
      {17.46, "census: 500 level start(s), stored level 501, Level7: 620 objects (92 outside it), 2142 components, "
              "1 tweens, 2 routines, RSS 17.5 MiB, CPU 73.22 s"},
      {-1, "census: 500 level start(s), stored level 501, Level7: 620 objects (92 outside it), 2142 components, "
           "1 tweens, 2 routines, RSS -, CPU 73.22 s"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CensusLine(500, 501, "Level7", Engine::Census{620, 2142, 1, 2}, 528, c.residentMiB, 73.216), c.line);
}

TEST(Census, ABotRunPrintsItAtTheFirstLevelStartAndEveryNthWithTheLevelInPlay) {
  const auto folder = std::filesystem::temp_directory_path() / ("tally-census-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  const CommandLine cl = CommandLine::Parse(
      {"--headless", "--bot", "--levels", "3", "--census", "2", "--seed", "1", "--data-dir", folder.string()});
  std::string err;
  {
    testing::internal::CaptureStderr();
    GameRun run(cl);
    HeadlessPlatform platform(run.FixedSeconds());
    long long frames = 0;
    const int code = RunFrames(run.GetEngine(), platform, run.Loop(true), &frames);
    run.AfterRun(code, frames);
    err = testing::internal::GetCapturedStderr();
  }
  std::filesystem::remove_all(folder);
  ASSERT_NE(err.find("bot: 3 level(s) started"), std::string::npos) << err;
  std::vector<std::string> lines;
  const std::regex census("census: .*");
  for (auto it = std::sregex_iterator(err.begin(), err.end(), census); it != std::sregex_iterator(); ++it)
    lines.push_back(it->str());
  ASSERT_EQ(lines.size(), 2u) << err;
  // A frame after the start the level is loaded and in play: its scene is the active one.
  const std::regex first(R"(census: 1 level start\(s\), stored level 1, Level1: ([0-9]+) objects \(([0-9]+) outside it\), [0-9]+ components, [0-9]+ tweens, [0-9]+ routines, RSS [0-9.]+ MiB, CPU [0-9.]+ s)");
  const std::regex second(R"(census: 2 level start\(s\), stored level 2, Level2: ([0-9]+) objects \(([0-9]+) outside it\), .*)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, first)) << lines[0];
  EXPECT_GT(std::stoi(m[1]), std::stoi(m[2])) << "the level's own objects count too";
  EXPECT_GT(std::stoi(m[2]), 0) << "the main scene lies outside the level";
  EXPECT_TRUE(std::regex_match(lines[1], m, second)) << lines[1];
}
