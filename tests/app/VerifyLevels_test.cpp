// The level check: medians of the table, the level number a scene plays at, and a level
// that cannot be won making the check fail by name.
#include "app/VerifyLevels.h"
#include "flow/FlowKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

TEST(VerifyLevels, MediansOfTheRunsThatReachedTheFinish) {
  LevelVerdict v;
  EXPECT_FLOAT_EQ(v.MedianSeconds(), -1);
  EXPECT_EQ(v.MedianDigit(), 0);
  v.finishSeconds = {50, 30, 40};
  v.finishDigits = {64, 16, 32, 8};
  EXPECT_FLOAT_EQ(v.MedianSeconds(), 40);
  EXPECT_EQ(v.MedianDigit(), 16) << "digits take the lower middle: no 24 from 16 and 32";
  v.finishSeconds.push_back(60);
  EXPECT_FLOAT_EQ(v.MedianSeconds(), 45);
}

TEST(VerifyLevels, ALevelPlaysAtItsOwnNumber) {
  EXPECT_EQ(LevelNumberOf("Level1"), 1);
  EXPECT_EQ(LevelNumberOf("Level14"), 14);
  EXPECT_EQ(LevelNumberOf("Level0"), 2);
  EXPECT_EQ(LevelNumberOf("Bonus"), 2);
  EXPECT_EQ(LevelNumberOf("Level3b"), 2);
  EXPECT_EQ(LevelNumberOf("Level03"), 2);
  EXPECT_EQ(LevelNumberOf("Level"), 2);
}

TEST(VerifyLevels, ALevelNeverWonFailsTheCheckByName) {
  flowkit::Kit kit({"Level1", "Level7", "Level12"});  // stand-ins: nothing to win there
  VerifyOptions options;
  options.assetsFolder = kit.root.string();
  options.seeds = 2;
  options.timeLimitSeconds = 1;
  EXPECT_EQ(LevelScenes(options.assetsFolder), (std::vector<std::string>{"Level1", "Level7", "Level12"}));
  // Level 12 is drawn from a pool in the shipped groups: the check must pin it.
  options.scenes = {"Level12"};
  std::ostringstream out;
  EXPECT_EQ(VerifyLevels(options, out), 1);
  const std::string text = out.str();
  EXPECT_NE(text.find("Level12        12    0/2         -       -       0       0        2"), std::string::npos) << text;
  EXPECT_NE(text.find("verify-levels: Level12: never won in 2 run(s)"), std::string::npos) << text;
  EXPECT_NE(text.find("0 of 1 level(s) passed"), std::string::npos) << text;
}

TEST(VerifyLevels, ALevelTooQuickOrTooSlowFailsWithItsMedian) {
  VerifyOptions options;  // 20 to 120 s
  struct Case {
    int wins;
    std::vector<float> seconds;
    const char* fault;
  } cases[] = {
      {0, {}, "never won in 3 run(s)"},
      {0, {30}, "never won in 3 run(s)"},  // reached the finish, lost the shoot-out
      {3, {15.24f, 15.2f, 40}, "median time to the finish 15.2 s is under 20 s"},
      {3, {19.96f}, "median time to the finish 20 s is under 20 s"},  // rounded for the text only
      {3, {20}, ""},
      {3, {120, 30, 125}, ""},
      {3, {120.05f, 130, 125.5f}, "median time to the finish 125.5 s is over 120 s"},
  };
  for (const Case& c : cases) {
    LevelVerdict v;
    v.runs = 3;
    v.wins = c.wins;
    v.finishSeconds = c.seconds;
    EXPECT_EQ(VerdictFault(v, options), c.fault) << c.wins << " win(s), " << c.seconds.size() << " time(s)";
  }
}

TEST(VerifyLevels, ALevelWithATimeoutOrUnderEightWinsInTenFails) {
  VerifyOptions options;
  struct Case {
    int runs, wins, timeouts;
    const char* fault;
  } cases[] = {
      {10, 10, 0, ""},
      {10, 8, 0, ""},
      {10, 7, 0, "won 7 of 10 run(s), under 8 in 10"},
      {10, 9, 1, "1 run(s) timed out after 240 s"},
      {10, 10, 1, "1 run(s) timed out after 240 s"},  // cannot happen, but a timeout outweighs wins
      {5, 4, 0, ""},
      {3, 2, 0, "won 2 of 3 run(s), under 8 in 10"},
      {10, 0, 3, "never won in 10 run(s)"},
  };
  for (const Case& c : cases) {
    LevelVerdict v;
    v.runs = c.runs;
    v.wins = c.wins;
    v.timeouts = c.timeouts;
    v.finishSeconds = {40};
    EXPECT_EQ(VerdictFault(v, options), c.fault) << c.wins << " of " << c.runs << ", " << c.timeouts << " timeout(s)";
  }
}

TEST(VerifyLevels, TheTableSaysEachLevelsFault) {
  flowkit::Kit kit({"Level3"});  // a stand-in: nothing to win there
  VerifyOptions options;
  options.assetsFolder = kit.root.string();
  options.seeds = 1;
  options.timeLimitSeconds = 1;
  std::ostringstream out;
  EXPECT_EQ(VerifyLevels(options, out), 1);
  EXPECT_NE(out.str().find("level      number   wins  finish_s   digit  wallet  robber  timeout  stage_s  road_s shoot_s  shots verdict\n"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("Level3          3    0/1         -       -       0       0        1        -       -       -      - FAIL: never won in 1 run(s)\n"),
            std::string::npos)
      << out.str();
}

TEST(VerifyLevels, ALevelStartsWithTheCarriedDigit) {
  // A head of 256 comes to the finish with 256 or more; from the start digit 2 the first
  // level brings in far less.
  VerifyOptions options;
  options.carriedDigit = 256;
  LevelVerdict verdict;
  for (std::uint64_t seed : {1u, 2u}) PlayLevelOnce(options, "Level1", seed, verdict);
  ASSERT_FALSE(verdict.finishDigits.empty()) << "no run reached the finish";
  for (int digit : verdict.finishDigits) EXPECT_GE(digit, 256);
}

// The road is the ride between the stage and the shoot-out, not half the level: with the
// autopilot it takes at most a third of the time from the first touch to the finish, and
// level 1's stage and road together at most 30 s. The table reports the three stages and
// the shots fired at the finish.
TEST(VerifyLevels, TheRoadTakesAtMostAThirdOfTheWayToTheFinish) {
  VerifyOptions options;
  for (int n = 1; n <= 15; ++n) {
    const std::string scene = "Level" + std::to_string(n);
    SCOPED_TRACE(scene);
    LevelVerdict v;
    PlayLevelOnce(options, scene, 1, v);
    ASSERT_EQ(v.roadSeconds.size(), 1u) << "the run reached the finish";
    const float stage = v.stageSeconds[0], road = v.roadSeconds[0];
    EXPECT_GT(road, 3.0f) << "a ride, not a jump";
    EXPECT_LE(road * 3, stage + road);
    if (n == 1) {
      EXPECT_LE(stage + road, 30.0f);
    }
    EXPECT_GT(v.shootoutSeconds[0], 1.5f) << "the win comes 1.5 s after the last robber falls";
    EXPECT_GT(v.shots[0], 0);
  }
}

TEST(VerifyLevels, TheTableShowsTheStagesAndTheShotsOfEachLevel) {
  VerifyOptions options;
  options.scenes = {"Level1"};
  options.seeds = 1;
  std::ostringstream out;
  VerifyLevels(options, out);
  const std::string table = out.str();
  EXPECT_NE(table.find("stage_s  road_s shoot_s  shots"), std::string::npos) << table;
  LevelVerdict v;
  PlayLevelOnce(options, "Level1", 1, v);
  char row[128];
  std::snprintf(row, sizeof row, "%8.1f %7.1f %7.1f %6d ok\n", static_cast<double>(v.stageSeconds[0]),
                static_cast<double>(v.roadSeconds[0]), static_cast<double>(v.shootoutSeconds[0]), v.shots[0]);
  EXPECT_NE(table.find(row), std::string::npos) << table << "\nwanted the end of a row: " << row;
}

// Runs on which the autopilot once stayed on the stage until the time ran out: on Level11
// beside a turned wallet at the stage's right edge, turning back and forth on a way that
// went on up the gap; on Level10 in a pocket at the left edge that it had wandered into
// through a gap narrower than the margin its search for a way kept.
TEST(VerifyLevels, RunsThatOnceHeldTheAutopilotOnTheStageReachTheFinish) {
  struct Case {
    const char* scene;
    int carried;
    std::uint64_t seed;
  } cases[] = {{"Level11", 65536, 21}, {"Level10", 1024, 69}};
  for (const Case& c : cases) {
    VerifyOptions options;
    options.carriedDigit = c.carried;
    LevelVerdict verdict;
    PlayLevelOnce(options, c.scene, c.seed, verdict);
    EXPECT_EQ(verdict.timeouts, 0) << c.scene << " carried " << c.carried << " seed " << c.seed;
    EXPECT_EQ(verdict.finishSeconds.size(), 1u) << c.scene << " carried " << c.carried << " seed " << c.seed
                                                << ": the head never reached the finish";
  }
}

// The late shoot-outs ask for steady tapping: with the head the autopilot usually brings
// (128), the autopilot at its own pace (a shot every 8 frames) wins each of them, and at half
// that pace (a tap every 16 frames) loses each one to a robber that reaches the snake.
TEST(VerifyLevels, TheLateShootoutsAreLostAtHalfTheAutopilotsPace) {
  struct Pace {
    int tapFrames;
    bool wins;
  };
  for (const Pace pace : {Pace{2, true}, Pace{16, false}}) {
    VerifyOptions options;
    options.carriedDigit = 128;
    options.shotTapFrames = pace.tapFrames;
    for (int n = 12; n <= 15; ++n) {
      const std::string scene = "Level" + std::to_string(n);
      SCOPED_TRACE(scene + ", a tap every " + std::to_string(pace.tapFrames) + " frames");
      LevelVerdict v;
      for (std::uint64_t seed : {1u, 2u}) PlayLevelOnce(options, scene, seed, v);
      ASSERT_EQ(v.finishDigits.size(), 2u) << "both runs reached the finish";
      EXPECT_EQ(v.wins, pace.wins ? 2 : 0);
      EXPECT_EQ(v.deathsByRobber, pace.wins ? 0 : 2);
      EXPECT_EQ(v.deathsByWallet, 0);
    }
  }
}
