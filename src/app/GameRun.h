// One run of the game as the command line asks for it, in the pieces that a desktop's
// main() and a browser's main loop share: the configuration (what a replay implies
// included), the engine with its first scenes, the frame loop with its input filter (a
// replay, a recorder, the autopilot), and what happens after the last frame (the record
// saved, the dump written, the autopilot's closing line, the exit code).
//
//   GameRun run(commandLine);
//   FrameRunner runner(run.GetEngine(), platform, run.Loop(headless));
//   ... runner.Open(); while (runner.Step()) {} ...
//   return run.AfterRun(runner.Finish(), runner.FramesRun());
#pragma once

#include "app/CommandLine.h"
#include "app/FrameLoop.h"
#include "platform/engine/Engine.h"

#include <memory>
#include <string>

/// The line --census prints a frame after a level start: the level starts so far, the
/// stored level, the active scene (the level in play), what the engine holds and how much of
/// it lies outside that scene, the process's resident memory (negative: not known) and its
/// processor time.
std::string CensusLine(int levelStarts, int storedLevel, const std::string& scene, const Engine::Census& census,
                       std::size_t sceneObjects, double residentMiB, double cpuSeconds);

class GameRun {
 public:
  /// Reads the replay, builds the engine and loads the first scenes. Throws DataError for
  /// a record that cannot be read or does not fit the command line.
  explicit GameRun(const CommandLine& given);
  ~GameRun();
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  /// The command line with what a replay implies (its scenes, its frame rate).
  const CommandLine& Options() const;
  const EngineConfig& Config() const;
  Engine& GetEngine();
  /// 1 / fps: the fixed frame time of headless runs.
  float FixedSeconds() const;
  /// The frame loop: the input filter, the frame-time filter, `--levels` as the stop rule,
  /// and the frame count (`headless`: a replay runs to its end, the autopilot until its
  /// levels are done, anything else ten seconds; a window until it is closed).
  FrameLoop Loop(bool headless);
  /// After the last frame: saves the record, writes the dump, prints the autopilot's
  /// closing line. Returns the run's exit code: the platform's, or 1 when callbacks failed.
  int AfterRun(int platformCode, long long framesRun);

 private:
  struct State;
  std::unique_ptr<State> _state;
};
