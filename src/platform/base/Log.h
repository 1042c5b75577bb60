// The game's log and its debug lines. The bottom layer: the log works before, during and
// after an engine, so that start-up failures and teardown messages still reach stderr.
// Each engine owns a LogState; without a current engine lines go to stderr and are kept
// nowhere.
#pragma once

#include "platform/base/Math.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

/// The game's log: plain lines, to stderr and to a capture buffer that tests read.
class Debug {
 public:
  static void Log(std::string_view line);
  /// Logs `line` unless the same line was already logged this way while this engine runs:
  /// for a message that a long run would otherwise repeat thousands of times. Without an
  /// engine it is always said.
  static void LogOnce(std::string_view line);
  /// Lines the current engine logged since it started (or since ClearCapture), the oldest
  /// dropped once they hold more than kCaptureBytes; none without an engine.
  static const std::vector<std::string>& Captured();
  static void ClearCapture();
  /// What the capture buffer may hold, counting each line's text and its string: a long
  /// unattended run logs without end, and tests read only recent lines.
  static constexpr std::size_t kCaptureBytes = 1 << 20;
  static constexpr std::size_t kCaptureLines = 100000;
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
  std::size_t capturedBytes = 0;               // of `captured`, as Debug::kCaptureBytes counts them
  std::unordered_set<std::string> loggedOnce;  // Debug::LogOnce's lines
  std::vector<Debug::Line> lines;
  long long linesFrame = -1;
  bool debugDraw = false;
  bool echoToStderr = true;
  /// The frame counter debug lines are stamped with (the engine's clock); none: -1.
  const long long* frameCounter = nullptr;
};
