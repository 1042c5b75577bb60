// The log facade over the current engine's LogState.
#include "platform/base/Log.h"

#include "platform/base/Context.h"

#include <cstdio>
#include <utility>

namespace {

LogState* Current() {
  const EngineContext* c = CurrentContext();
  return c ? c->log : nullptr;
}

// Without an engine a line still reaches stderr (start-up failures, the last words of a
// teardown) but nothing keeps it: what one engine logged is not seen by the next.
LogState& Outside() {
  static LogState none;
  none = LogState{};
  return none;
}

LogState& S() {
  LogState* s = Current();
  return s ? *s : Outside();
}

long long FrameOf(const LogState& s) { return s.frameCounter ? *s.frameCounter : -1; }

std::size_t CaptureCost(const std::string& line) { return sizeof(std::string) + line.size(); }

}  // namespace

void Debug::Log(std::string_view line) {
  LogState* current = Current();
  if (!current) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    return;
  }
  LogState& s = *current;
  s.captured.emplace_back(line);
  s.capturedBytes += CaptureCost(s.captured.back());
  // Over either bound the older half goes at once, so the cost of dropping stays small
  // per line logged.
  if (s.capturedBytes > kCaptureBytes || s.captured.size() > kCaptureLines) {
    std::size_t dropped = 0, bytes = 0;
    while (dropped < s.captured.size() && (bytes < s.capturedBytes / 2 || dropped < s.captured.size() / 2))
      bytes += CaptureCost(s.captured[dropped++]);
    s.captured.erase(s.captured.begin(), s.captured.begin() + static_cast<std::ptrdiff_t>(dropped));
    s.capturedBytes -= bytes;
  }
  if (s.echoToStderr) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
}

void Debug::LogOnce(std::string_view line) {
  // Without an engine there is no run to say it once in.
  LogState* current = Current();
  if (!current) return Log(line);
  // A bound of its own, in case a run meets a new line without end: it then says each
  // one again after a while, rather than growing.
  constexpr std::size_t kRemembered = 4096;
  if (current->loggedOnce.size() >= kRemembered) current->loggedOnce.clear();
  if (!current->loggedOnce.emplace(line).second) return;
  Log(line);
}

const std::vector<std::string>& Debug::Captured() { return S().captured; }
void Debug::ClearCapture() {
  LogState& s = S();
  s.captured.clear();
  s.capturedBytes = 0;
}

void Debug::DrawLine(Vector3 from, Vector3 to, Color color) {
  LogState& s = S();
  // Lines live for one frame: the first line of a new frame drops the old ones.
  const long long frame = FrameOf(s);
  if (s.linesFrame != frame) {
    s.lines.clear();
    s.linesFrame = frame;
  }
  s.lines.push_back({from, to, color});
}

const std::vector<Debug::Line>& Debug::DebugLines() {
  static const std::vector<Line> kNone;
  LogState& s = S();
  return s.linesFrame == FrameOf(s) ? s.lines : kNone;
}
bool Debug::DebugDrawEnabled() { return S().debugDraw; }
void Debug::SetDebugDraw(bool on) { S().debugDraw = on; }
