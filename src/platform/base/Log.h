// The game's log and its debug lines. The bottom layer: the log works before, during and
// after an engine, so that start-up failures and teardown messages still reach stderr.
// Each engine owns a LogState; without a current engine lines go to stderr and are kept
// nowhere.
#pragma once

#include "platform/base/Math.h"

#include <string>
#include <string_view>
#include <vector>

/// The game's log: plain lines, to stderr and to a capture buffer that tests read.
class Debug {
 public:
  static void Log(std::string_view line);
  /// Lines the current engine logged since it started (or since ClearCapture); none
  /// without an engine.
  static const std::vector<std::string>& Captured();
  static void ClearCapture();
  /// Debug lines (Utils::DrawLine): collected per frame, drawn by the renderer when
  /// debug drawing is on, cleared at the end of every frame.
  static void DrawLine(Vector3 from, Vector3 to, Color color = {1, 0, 0, 1});
  struct Line {
    Vector3 from, to;
    Color color;
  };
  static const std::vector<Line>& DebugLines();
  static bool DebugDrawEnabled();
  static void SetDebugDraw(bool on);
};

/// What the log keeps for one engine.
struct LogState {
  std::vector<std::string> captured;
  std::vector<Debug::Line> lines;
  long long linesFrame = -1;
  bool debugDraw = false;
  bool echoToStderr = true;
  /// The frame counter debug lines are stamped with (the engine's clock); none: -1.
  const long long* frameCounter = nullptr;
};
