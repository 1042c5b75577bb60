// Input records: the text file behind --record and --replay, and the recorder and replayer
// that turn frames of input into that file and back. A replay with the record's seed
// repeats a run exactly, which is what makes bug reports and the determinism test work.
//
//   tallysnake-input 2
//   seed 42
//   screen 1080 1920
//   fps 60
//   frames 900
//   scene StartMenuScene
//   12 down 540 1500
//   13 move 560 1420
//   40 dt 0.0213
//   60 screen 540 960 96
//   80 up 560 1420
//   95 key W
// Version 2 adds the scene list, the frame rate, the length of the run and the frame
// times that differ from 1 / fps (a run in a window); version 3 the device's screen where
// it changed (a resize); version 1 and 2 files read as before.
#pragma once

#include "platform/core/Input.h"
#include "platform/base/Math.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct InputEvent {
  enum class Type { Down, Move, Up, Key };
  long long frame = 0;  ///< counted from 0
  Type type = Type::Down;
  Vector2 position{0, 0};  ///< screen pixels (down, move, up)
  Key key = Key::W;        ///< Key events
  bool operator==(const InputEvent&) const = default;
};

/// The real time of one frame, when it was not the run's fixed 1 / fps.
struct FrameTime {
  long long frame = 0;
  float seconds = 0;
  bool operator==(const FrameTime&) const = default;
};

/// What the device said about its drawable area on a frame (its first, or a resize).
struct ScreenChange {
  long long frame = 0;
  ScreenMetrics metrics;
  bool operator==(const ScreenChange&) const = default;
};

struct InputRecord {
  /// Frames beyond this (about 500 years at 60 fps) are refused: no run reaches them,
  /// and the stop rule counts one past the last event.
  static constexpr long long kMaxFrame = 1'000'000'000'000LL;

  std::optional<std::uint64_t> seed;
  std::optional<int> screenWidth;
  std::optional<int> screenHeight;
  std::optional<int> fps;           ///< the fixed frame rate of the run (1..1000)
  std::optional<long long> frames;  ///< how many frames the recorded run ran
  std::vector<std::string> scenes;  ///< the run's --scene list, in order; empty: not known
  std::vector<InputEvent> events;   ///< frames never decrease
  std::vector<FrameTime> frameTimes;  ///< frames increase; only those that differ from 1 / fps
  std::vector<ScreenChange> screens;  ///< frames increase

  /// Parses the text; errors throw DataError "<source>:<line>: <what is wrong>".
  static InputRecord Parse(std::string_view text, std::string_view sourceName = "input record");
  static InputRecord Read(const std::filesystem::path& file);
  std::string Write() const;
  /// Writes the file (temp file then rename, so a crash leaves no half record).
  void Save(const std::filesystem::path& file) const;
  /// The frame of the last event, or -1 when there is none.
  long long LastFrame() const { return events.empty() ? -1 : events.back().frame; }
};

/// Writes down each frame's input as events: presses, moves (held or not), releases, keys.
class InputRecorder {
 public:
  void Record(long long frame, const FrameInput& input);
  /// Notes the frame's real time when it is not exactly `fixedSeconds` (1 / fps).
  void RecordFrameTime(long long frame, float seconds, float fixedSeconds);
  /// Notes what the device said about its screen on `frame`, when it differs from the last.
  void RecordScreen(long long frame, const ScreenMetrics& metrics);
  InputRecord& Result() { return _record; }

 private:
  InputRecord _record;
  bool _held = false;
  Vector2 _last{0, 0};
};

/// Turns a record back into each frame's input. Between down and up the pointer is held
/// at its last position; a key event presses the key for that one frame; a screen change
/// comes as that frame's `screen`.
class InputReplayer {
 public:
  explicit InputReplayer(InputRecord record);
  /// The input of `frame`; frames must be asked for in increasing order.
  FrameInput Next(long long frame);
  /// The real time of `frame`: the recorded one, else `fixedSeconds`. Frames in
  /// increasing order, like Next.
  float FrameSeconds(long long frame, float fixedSeconds);
  const InputRecord& Record() const { return _record; }

 private:
  InputRecord _record;
  std::size_t _next = 0;
  std::size_t _nextTime = 0;
  std::size_t _nextScreen = 0;
  bool _held = false;
  Vector2 _position{0, 0};
};
