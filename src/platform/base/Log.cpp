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

}  // namespace

void Debug::Log(std::string_view line) {
  LogState* current = Current();
  if (!current) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    return;
  }
  LogState& s = *current;
  // Long unattended runs log without end; keep the most recent lines only.
  constexpr std::size_t kKeep = 50000;
  if (s.captured.size() >= 2 * kKeep) s.captured.erase(s.captured.begin(), s.captured.begin() + kKeep);
  s.captured.emplace_back(line);
  if (s.echoToStderr) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
}

const std::vector<std::string>& Debug::Captured() { return S().captured; }
void Debug::ClearCapture() { S().captured.clear(); }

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
