// --verify-levels: the autopilot plays each level scene a number of times, headless and
// from a fresh store, through the real main scene; a table says how each level went, and
// the result says whether every level is winnable in a sensible time.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

struct LevelVerdict {
  std::string scene;
  int levelNumber = 0;  ///< the stored level the scene was played at
  int runs = 0, wins = 0;
  int deathsByWallet = 0, deathsByRobber = 0, timeouts = 0;
  std::vector<float> finishSeconds;  ///< game seconds from the start to the finish, per run that got there
  std::vector<int> finishDigits;     ///< the head's digit on arrival at the finish, same runs
  /// Per run that reached the finish: game seconds from the first touch to the road's
  /// entry (the stage), from there to the finish (the road), and from the finish to the
  /// win or the loss (the shoot-out); and the shots fired there.
  std::vector<float> stageSeconds, roadSeconds, shootoutSeconds;
  std::vector<int> shots;
  float MedianSeconds() const;       ///< -1 without a run that reached the finish
  int MedianDigit() const;           ///< 0 without one
  /// The median of `values` (0 when empty): the table's figure for a column.
  static float Median(std::vector<float> values);
};

struct VerifyOptions {
  std::string assetsFolder;         ///< empty: the engine's default
  std::vector<std::string> scenes;  ///< empty: every scene named Level<N>, by N
  int seeds = 10;
  int carriedDigit = 2;  ///< the head digit a level starts with, as if carried out of the level before
  std::uint64_t firstSeed = 1;
  float minMedianSeconds = 20;
  float maxMedianSeconds = 120;
  float timeLimitSeconds = 240;  ///< a run still going after this much game time is a timeout (twice the longest median allowed)
  /// Wins a level needs out of every ten runs; any timeout fails it whatever its wins.
  int minWinsInTen = 8;
  /// Frames between the autopilot's taps in the shoot-out; its default is as fast as a
  /// press and a release go.
  int shotTapFrames = 2;
};

/// One column of the table: its heading, its width and what a level's cell reads.
struct VerdictColumn {
  const char* heading;
  int width;  ///< negative: left-aligned
  std::string (*cell)(const LevelVerdict&, const VerifyOptions&);
};

/// The table's columns, left to right; the level's fault (or "ok") comes last.
const std::vector<VerdictColumn>& VerdictColumns();

/// The level scenes of an assets folder: Level<N> by N.
std::vector<std::string> LevelScenes(const std::string& assetsFolder);

/// The level number a scene plays at: N for "Level<N>", else 2 (a level past the first).
int LevelNumberOf(const std::string& scene);

/// Plays one scene once with the seed; the engine is made and taken down inside.
void PlayLevelOnce(const VerifyOptions& options, const std::string& scene, std::uint64_t seed, LevelVerdict& into);

/// Why a level fails the check ("never won in 2 run(s)", "1 run(s) timed out", "won 7 of 10
/// run(s), under 8 in 10", "median time to the finish 15.2 s is under 20 s"), or empty when
/// it passes.
std::string VerdictFault(const LevelVerdict& verdict, const VerifyOptions& options);

/// Plays every level, writes the table and one line per failed level to `out`. Returns
/// the number of levels that failed the check.
int VerifyLevels(const VerifyOptions& options, std::ostream& out);
