// The input record format: one header line, optional seed and screen lines, then one
// event per line. Parsing is strict and names the line, since records are edited by hand
// when a bug report is trimmed down.
#include "bot/InputRecord.h"

#include "platform/base/Compat.h"
#include "platform/core/Object.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

// Blanks only separate, so leading, trailing and repeated ones yield no empty word, and a blank
// line gives an empty vector. The views point into the text behind `line` and are valid only as
// long as it is.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// from_chars stops at the first character it cannot use, so the pointer test is what refuses
// "12x"; a number too big for T is reported in `ec`. For an unsigned T a minus sign is refused
// too, as in "seed -1".
template <class T> bool ParseInteger(std::string_view word, T& out) {
  auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && p == word.data() + word.size();
}

// The isfinite test must stay: NaN compares false with everything, so a range check such as
// `t.seconds < 0 || t.seconds > 3600` would let it through.
bool ParseFloat(std::string_view word, float& out) {
  auto [p, ec] = compat::FloatFromChars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && p == word.data() + word.size() && std::isfinite(out);
}

/// A word of the record as an error message shows it: control bytes escaped and long
/// words cut, so that a binary or runaway file gives one short readable line.
std::string Shown(std::string_view word) {
  constexpr std::size_t kMaxShown = 40;
  std::string out;
  for (std::size_t i = 0; i < word.size() && i < kMaxShown; ++i) {
    // As a signed char, bytes from 0x80 up would be negative and count as control bytes. With the
    // cast they are shown as they are, while 0x1b becomes "\x1b".
    const unsigned char c = static_cast<unsigned char>(word[i]);
    if (c < 0x20 || c == 0x7f) {
      static const char* const kHex = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  // The limit counts bytes of the word, not of the escaped text: a word of 41 bytes shows its
  // first 40, then "... (41 bytes)".
  if (word.size() > kMaxShown) out += "... (" + std::to_string(word.size()) + " bytes)";
  return out;
}

// A name that passes has no blanks, so it is still one word when Write puts it back on a "scene"
// line. The first character may not be a digit.
bool PlainName(std::string_view name) {
  if (name.empty() || name.size() > 128 || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// Whole values are written without a fraction, 540.0f as "540"; the limit of 1e9 keeps the cast to
// long long in range. Anything else takes the text of FloatToChars, which is not terminated, hence
// the string built up to `end`.
std::string Number(float v) {
  if (std::floor(v) == v && std::fabs(v) < 1e9f) return std::to_string(static_cast<long long>(v));
  char buffer[32];
  auto [end, ec] = compat::FloatToChars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, end);
}

}  // namespace

// One pass over the lines: header first, then the settings, then the events. Every error leaves
// through `fail` as an exception, so a caller never gets a half-filled record.
InputRecord InputRecord::Parse(std::string_view text, std::string_view sourceName) {
  InputRecord record;
  int lineNumber = 0;
  bool sawHeader = false;
  bool sawEvent = false;
  // Starting at -1 lets frame 0 through. Equal frames pass and smaller ones do not: after "12 down
  // 5 5" a line "12 dt 0.02" is fine, but "11 dt 0.02" is refused.
  long long lastFrame = -1;  // of events and frame times alike
  std::size_t pos = 0;
  // Captures `lineNumber` by reference, so the message names the line being read at the time of
  // the call. It never returns, and code after a failed check relies on that, as `*key` does
  // below.
  auto fail = [&](const std::string& what) -> void {
    throw DataError(std::string(sourceName) + ":" + std::to_string(lineNumber) + ": " + what);
  };
  auto beforeEvents = [&](const char* what) {
    if (sawEvent) fail(std::string("\"") + what + "\" must come before the events");
  };
  // The position may equal the size: an empty text, or one ending in a newline, then gives one
  // last empty line. The `end == text.size()` tests stop the loop there.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    // Files with Windows line ends: Words splits at blanks and tabs only, so the '\r' would stick
    // to the last word and "seed 42" would fail to parse.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto words = Words(line);
    // Words returns no empty word, so `words[0][0]` exists once the vector has an entry. Blank and
    // comment lines are counted in `lineNumber` but may stand anywhere, even ahead of the header.
    if (words.empty() || words[0][0] == '#') {
      if (end == text.size()) break;
      continue;
    }
    if (!sawHeader) {
      if (words.size() != 2 || words[0] != "tallysnake-input")
        fail("expected the header \"tallysnake-input 2\" (or 1)");
      // The version is checked but not kept: the lines that follow are read alike for 1, 2 and 3.
      if (words[1] != "1" && words[1] != "2" && words[1] != "3")
        fail("unsupported input record version \"" + Shown(words[1]) + "\" (this build reads 1, 2 and 3)");
      sawHeader = true;
    } else if (words[0] == "seed") {
      // Parsed into a local first, so the optional is set only by a valid line. Without a "seed"
      // line it stays empty, which is not the same as "seed 0".
      std::uint64_t seed = 0;
      beforeEvents("seed");
      if (words.size() != 2 || !ParseInteger(words[1], seed)) fail("expected \"seed N\" with a whole number N >= 0");
      record.seed = seed;
    } else if (words[0] == "screen") {
      // The screen size as a setting, known by "screen" being the first word. With a frame number
      // in front, the line is a screen change and is handled among the events.
      int w = 0, h = 0;
      beforeEvents("screen");
      if (words.size() != 3 || !ParseInteger(words[1], w) || !ParseInteger(words[2], h) || w <= 0 || h <= 0 ||
          w > 16384 || h > 16384)
        fail("expected \"screen WIDTH HEIGHT\" in pixels (1..16384)");
      record.screenWidth = w;
      record.screenHeight = h;
    } else if (words[0] == "fps") {
      int fps = 0;
      beforeEvents("fps");
      if (words.size() != 2 || !ParseInteger(words[1], fps) || fps < 1 || fps > 1000)
        fail("expected \"fps N\", the frame rate of the run (1..1000)");
      record.fps = fps;
    } else if (words[0] == "frames") {
      long long frames = 0;
      beforeEvents("frames");
      if (words.size() != 2 || !ParseInteger(words[1], frames) || frames < 0 || frames > kMaxFrame)
        fail("expected \"frames N\", the number of frames the run ran (0.." + std::to_string(kMaxFrame) + ")");
      record.frames = frames;
    } else if (words[0] == "scene") {
      beforeEvents("scene");
      if (words.size() != 2 || !PlainName(words[1]))
        fail("expected \"scene NAME\" with a plain scene name (letters, digits and _), got \"" +
             Shown(line) + "\"");
      record.scenes.emplace_back(words[1]);
    } else {
      // Whatever is not a setting must start with a frame number, so a misspelt setting ends up
      // here too; that is why the message lists their names.
      InputEvent e;
      if (!ParseInteger(words[0], e.frame) || e.frame < 0)
        fail("expected a frame number (0 or more) or a header line (seed, screen, fps, frames, scene), got \"" +
             Shown(words[0]) + "\"");
      if (e.frame > kMaxFrame)
        fail("frame " + std::to_string(e.frame) + " is beyond the last frame a run can reach (" +
             std::to_string(kMaxFrame) + ")");
      if (e.frame < lastFrame)
        fail("frame " + std::to_string(e.frame) + " comes after frame " + std::to_string(lastFrame));
      if (words.size() < 2) fail("expected an event after the frame number: down, move, up, key, dt or screen");
      const std::string_view kind = words[1];
      if (kind == "screen") {
        ScreenChange change{e.frame, {}};
        ScreenMetrics& m = change.metrics;
        // Five words are frame, "screen", width, height and DPI; nine add the four insets. The
        // size test comes first because the `&&` chain then indexes up to `words[4]`.
        bool ok = (words.size() == 5 || words.size() == 9) && ParseInteger(words[2], m.width) &&
                  ParseInteger(words[3], m.height) && ParseFloat(words[4], m.dpi) && m.width > 0 && m.height > 0 &&
                  m.width <= 16384 && m.height <= 16384 && m.dpi >= 0 && m.dpi <= 10000;
        // With five words `safeInsets` stays unset, which Write tells apart from four zeros.
        if (ok && words.size() == 9) {
          ScreenInsets in;
          ok = ParseInteger(words[5], in.top) && ParseInteger(words[6], in.right) &&
               ParseInteger(words[7], in.bottom) && ParseInteger(words[8], in.left) && in.top >= 0 &&
               in.right >= 0 && in.bottom >= 0 && in.left >= 0 && in.top <= 16384 && in.right <= 16384 &&
               in.bottom <= 16384 && in.left <= 16384;
          m.safeInsets = in;
        }
        if (!ok)
          fail("expected \"screen WIDTH HEIGHT DPI\" (pixels 1..16384, DPI 0 for unknown), optionally followed by "
               "the safe-area insets TOP RIGHT BOTTOM LEFT");
        // Looking at the last entry is enough, since frames never decrease and an equal one can
        // only be at the back. The "dt" branch does the same.
        if (!record.screens.empty() && record.screens.back().frame == e.frame)
          fail("a second \"screen\" for frame " + std::to_string(e.frame));
        record.screens.push_back(change);
        // This branch must not reach the shared tail, which would push `e` as an input event. So
        // it updates `lastFrame` and `sawEvent` itself and repeats the end-of-text test, as "dt"
        // does.
        lastFrame = e.frame;
        sawEvent = true;
        if (end == text.size()) break;
        continue;
      }
      if (kind == "dt") {
        FrameTime t{e.frame, 0};
        if (words.size() != 3 || !ParseFloat(words[2], t.seconds) || t.seconds < 0 || t.seconds > 3600)
          fail("expected \"dt SECONDS\", the frame's real time (0..3600)");
        if (!record.frameTimes.empty() && record.frameTimes.back().frame == e.frame)
          fail("a second \"dt\" for frame " + std::to_string(e.frame));
        record.frameTimes.push_back(t);
        lastFrame = e.frame;
        sawEvent = true;
        if (end == text.size()) break;
        continue;
      }
      if (kind == "down" || kind == "move" || kind == "up") {
        e.type = kind == "down" ? InputEvent::Type::Down : kind == "move" ? InputEvent::Type::Move : InputEvent::Type::Up;
        // Positions need only be finite; negative values and points off the screen are accepted.
        if (words.size() != 4 || !ParseFloat(words[2], e.position.x) || !ParseFloat(words[3], e.position.y))
          fail("expected \"" + std::string(kind) + " X Y\" with the pointer position in pixels");
      } else if (kind == "key") {
        if (words.size() != 3) fail("expected \"key NAME\", e.g. \"key W\"");
        auto key = KeyFromName(words[2]);
        if (!key) fail("unknown key \"" + Shown(words[2]) + "\"");
        e.type = InputEvent::Type::Key;
        e.key = *key;
      } else {
        fail("unknown event \"" + Shown(kind) + "\" (down, move, up, key, dt or screen)");
      }
      sawEvent = true;
      lastFrame = e.frame;
      record.events.push_back(e);
    }
    if (end == text.size()) break;
  }
  if (!sawHeader) {
    lineNumber = 1;
    fail("empty input record: expected the header \"tallysnake-input 2\" (or 1)");
  }
  return record;
}

InputRecord InputRecord::Read(const std::filesystem::path& file) {
  std::error_code ec;
  // Directories and special files are refused by name, since some systems open a directory as a
  // stream and fail only on reading. If the file is missing, both tests are false and the failed
  // open below reports it.
  const auto status = std::filesystem::status(file, ec);
  if (std::filesystem::is_directory(status))
    throw DataError(file.string() + ": is a directory, not an input record");
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    throw DataError(file.string() + ": is not a regular file, not an input record");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw DataError(file.string() + ": input record not found or not readable");
  std::stringstream buffer;
  buffer << in.rdbuf();
  // The text is a temporary that lives until Parse returns; the record holds copies, not views
  // into it.
  return Parse(buffer.str(), file.string());
}

std::string InputRecord::Write() const {
  // A record that needs nothing of a later version stays readable by builds that read only
  // the earlier one.
  const bool second = fps || frames || !scenes.empty() || !frameTimes.empty();
  // Screen changes need version 3 whatever else is set; otherwise the settings and frame times in
  // `second` decide between 2 and 1.
  std::string out = !screens.empty() ? "tallysnake-input 3\n" : second ? "tallysnake-input 2\n" : "tallysnake-input 1\n";
  if (seed) out += "seed " + std::to_string(*seed) + "\n";
  if (screenWidth && screenHeight) out += "screen " + std::to_string(*screenWidth) + " " + std::to_string(*screenHeight) + "\n";
  if (fps) out += "fps " + std::to_string(*fps) + "\n";
  if (frames) out += "frames " + std::to_string(*frames) + "\n";
  for (const std::string& scene : scenes) out += "scene " + scene + "\n";
  // Both indices live outside the lambda, so each call goes on where the last one stopped and no
  // entry is written twice.
  std::size_t nextTime = 0, nextScreen = 0;
  auto timesUpTo = [&](long long frame) {
    for (; nextTime < frameTimes.size() && frameTimes[nextTime].frame <= frame; ++nextTime) {
      // The shortest text that reads back to the same float: a replay gets the very step.
      char buffer[32];
      auto [end, ec] = compat::FloatToChars(buffer, buffer + sizeof buffer, frameTimes[nextTime].seconds);
      out += std::to_string(frameTimes[nextTime].frame) + " dt " + std::string(buffer, end) + "\n";
    }
    for (; nextScreen < screens.size() && screens[nextScreen].frame <= frame; ++nextScreen) {
      const ScreenMetrics& m = screens[nextScreen].metrics;
      char buffer[32];
      auto [end, ec] = compat::FloatToChars(buffer, buffer + sizeof buffer, m.dpi);
      out += std::to_string(screens[nextScreen].frame) + " screen " + std::to_string(m.width) + " " +
             std::to_string(m.height) + " " + std::string(buffer, end);
      if (m.safeInsets)
        out += " " + std::to_string(m.safeInsets->top) + " " + std::to_string(m.safeInsets->right) + " " +
               std::to_string(m.safeInsets->bottom) + " " + std::to_string(m.safeInsets->left);
      out += "\n";
    }
  };
  for (const InputEvent& e : events) {
    timesUpTo(e.frame);
    out += std::to_string(e.frame);
    switch (e.type) {
      case InputEvent::Type::Down: out += " down "; break;
      case InputEvent::Type::Move: out += " move "; break;
      case InputEvent::Type::Up: out += " up "; break;
      // The `continue` belongs to the event loop, not the switch: a key line is complete here and
      // must not get the position below.
      case InputEvent::Type::Key: out += " key " + std::string(KeyName(e.key)) + "\n"; continue;
    }
    out += Number(e.position.x) + " " + Number(e.position.y) + "\n";
  }
  // Writes the entries later than the last event, or all of them when the record has no events.
  timesUpTo(std::numeric_limits<long long>::max());
  return out;
}

void InputRecord::Save(const std::filesystem::path& file) const {
  std::filesystem::path temp = file;
  // Appended to the whole name, "run.txt" giving "run.txt.tmp", so the temp file is in the
  // target's directory and the rename stays within one file system.
  temp += ".tmp";
  {
    // The enclosing block closes the stream before the rename, because Windows does not rename a
    // file that is held open this way.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << Write();
    // Without the flush, a full disk might show only in the destructor, which reports nothing. The
    // test after it also catches a failed open.
    out.flush();
    if (!out) throw DataError(file.string() + ": cannot write the input record");
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) throw DataError(file.string() + ": cannot write the input record (" + ec.message() + ")");
}

// Within a frame the order is down or move, then up, then keys, and the replayer applies events in
// the order they are stored.
void InputRecorder::Record(long long frame, const FrameInput& input) {
  auto add = [&](InputEvent::Type type, Vector2 p) {
    InputEvent e;
    e.frame = frame;
    e.type = type;
    e.position = p;
    _record.events.push_back(e);
  };
  if (input.pointerWentDown) {
    add(InputEvent::Type::Down, input.pointerPosition);
    _held = true;
  } else if (input.pointerPosition != _last && !input.pointerWentUp) {
    // Moves are kept while nothing is pressed too: hovering changes what the UI shows,
    // and a replay must see the same pointer as the run did.
    add(InputEvent::Type::Move, input.pointerPosition);
  }
  // A hold that ends without `pointerWentUp` still gets its "up", or the replay would keep the
  // pointer pressed. A tap within a single frame writes "down" and then "up".
  if (input.pointerWentUp || (_held && !input.pointerHeld && !input.pointerWentDown)) {
    add(InputEvent::Type::Up, input.pointerPosition);
    _held = false;
  }
  // Starts at (0, 0), as the replayer's `_position` does, so a pointer that has not left that
  // point needs no event.
  _last = input.pointerPosition;
  // Only presses are stored; `keysHeld` is not read here.
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
    if (!input.keysDown.test(static_cast<std::size_t>(k))) continue;
    InputEvent e;
    e.frame = frame;
    e.type = InputEvent::Type::Key;
    e.key = static_cast<Key>(k);
    _record.events.push_back(e);
  }
}

void InputRecorder::RecordFrameTime(long long frame, float seconds, float fixedSeconds) {
  // The comparison is exact on purpose: a frame left out replays with the fixed step, so even a
  // tiny difference has to be written.
  if (seconds == fixedSeconds) return;
  _record.frameTimes.push_back(FrameTime{frame, seconds});
}

void InputRecorder::RecordScreen(long long frame, const ScreenMetrics& metrics) {
  auto& screens = _record.screens;
  if (!screens.empty() && screens.back().metrics == metrics) return;
  // A second change within one frame replaces the first, since Parse refuses two "screen" lines
  // for the same frame.
  if (!screens.empty() && screens.back().frame == frame) {
    screens.back().metrics = metrics;
    return;
  }
  screens.push_back({frame, metrics});
}

InputReplayer::InputReplayer(InputRecord record) : _record(std::move(record)) {}

// Has its own cursor, so it does not disturb Next. The cursor stays on a matching entry, so asking
// twice gives the same time. Entries of skipped frames are dropped, not applied late: with times
// for 40 and 43, frame 41 gets `fixedSeconds`.
float InputReplayer::FrameSeconds(long long frame, float fixedSeconds) {
  const auto& times = _record.frameTimes;
  while (_nextTime < times.size() && times[_nextTime].frame < frame) ++_nextTime;
  if (_nextTime < times.size() && times[_nextTime].frame == frame) return times[_nextTime].seconds;
  return fixedSeconds;
}

FrameInput InputReplayer::Next(long long frame) {
  FrameInput input;
  // Events of frames already gone by (a frame asked for out of turn) still apply, late.
  while (_next < _record.events.size() && _record.events[_next].frame <= frame) {
    // The cursor moves on with each event read, so a second call for the same frame reports no
    // press, release or key again, only the pointer's state.
    const InputEvent& e = _record.events[_next++];
    switch (e.type) {
      case InputEvent::Type::Down:
        input.pointerWentDown = true;
        _held = true;
        _position = e.position;
        break;
      case InputEvent::Type::Move: _position = e.position; break;
      case InputEvent::Type::Up:
        input.pointerWentUp = true;
        _held = false;
        _position = e.position;
        break;
      case InputEvent::Type::Key:
        input.keysDown.set(static_cast<std::size_t>(e.key));
        input.keysHeld.set(static_cast<std::size_t>(e.key));
        break;
    }
  }
  // Taken from the members after all events, so a frame without events still reports the hold and
  // the last position. "Down" and "up" in one frame set both flags but leave `pointerHeld` false.
  input.pointerHeld = _held;
  input.pointerPosition = _position;
  const auto& screens = _record.screens;
  while (_nextScreen < screens.size() && screens[_nextScreen].frame <= frame) input.screen = screens[_nextScreen++].metrics;
  return input;
}
