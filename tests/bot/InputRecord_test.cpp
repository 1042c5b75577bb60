// The input record format: strict parsing with line numbers, writing, and the replayer's
// and recorder's reading of frames.
#include "bot/InputRecord.h"

#include "platform/core/Object.h"

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

// Feeds short texts and hand-built records through Parse and Write and checks what comes back.
// Recorder and replayer are tied to the same text: frames go into InputRecorder, its result is
// written out and parsed again, and InputReplayer must hand back matching input. Bad texts must
// end in a DataError, and a table of them pins the source name, line number and problem in the
// message. The format has three versions, and the tests also pin which content calls for which
// header. Tests that replay ask for frames in rising order, since a held pointer and its position
// carry over between frames.
TEST(InputRecord, ParsesTheDocumentedExample) {
  const InputRecord r = InputRecord::Parse(
      "tallysnake-input 1\nseed 42\nscreen 1080 1920\n12 down 540 1500\n13 move 560 1420\n80 up 560 1420\n95 key W\n");
  EXPECT_EQ(r.seed, 42u);
  EXPECT_EQ(r.screenWidth, 1080);
  EXPECT_EQ(r.screenHeight, 1920);
  ASSERT_EQ(r.events.size(), 4u);
  // A pointer line names no key, yet the expected event has to fill that field; pointer events
  // here carry Key::W as the filler.
  EXPECT_EQ(r.events[0], (InputEvent{12, InputEvent::Type::Down, {540, 1500}, Key::W}));
  EXPECT_EQ(r.events[1].type, InputEvent::Type::Move);
  EXPECT_EQ(r.events[2].position, Vector2(560, 1420));
  EXPECT_EQ(r.events[3].type, InputEvent::Type::Key);
  EXPECT_EQ(r.events[3].key, Key::W);
  EXPECT_EQ(r.LastFrame(), 95);
}

TEST(InputRecord, SeedAndScreenAreOptionalAndBlankLinesAndCommentsAreSkipped) {
  // CRLF and LF endings are mixed on purpose: the header must match despite its trailing \r, and a
  // line holding only \r counts as blank.
  const InputRecord r = InputRecord::Parse("tallysnake-input 1\r\n\r\n# trimmed by hand\n0 down 1.5 2\n");
  // An absent seed or screen size must test false, so callers can tell that the record did not set
  // it.
  EXPECT_FALSE(r.seed);
  EXPECT_FALSE(r.screenWidth);
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0].position, Vector2(1.5f, 2));
}

TEST(InputRecord, WriteThenParseGivesTheSameRecord) {
  InputRecord r;
  // This is 2^64 - 1, the largest unsigned 64-bit value. Parsing through a signed integer or a
  // double would lose it.
  r.seed = 18446744073709551615ull;
  r.screenWidth = 720;
  r.screenHeight = 1280;
  // Two events share frame 3, which is allowed: frames may repeat but not go back, and events of
  // one frame must keep their order. The fractions 10.25 and 21.5 are exact in binary, so the
  // positions can be compared with plain equality.
  r.events = {{0, InputEvent::Type::Down, {10, 20}, Key::W},
              {3, InputEvent::Type::Move, {10.25f, 21.5f}, Key::W},
              {3, InputEvent::Type::Key, {0, 0}, Key::Space},
              {9, InputEvent::Type::Up, {11, 22}, Key::W}};
  const InputRecord back = InputRecord::Parse(r.Write());
  EXPECT_EQ(back.seed, r.seed);
  EXPECT_EQ(back.screenWidth, 720);
  // ASSERT rather than EXPECT, because the loop below indexes back.events by the size of r.events
  // and would run past the end of a shorter list.
  ASSERT_EQ(back.events.size(), r.events.size());
  for (std::size_t i = 0; i < r.events.size(); ++i) {
    EXPECT_EQ(back.events[i].frame, r.events[i].frame);
    EXPECT_EQ(back.events[i].type, r.events[i].type);
    // A key line holds only a name and a pointer line only a position, so just the field that was
    // written for the type is compared.
    if (r.events[i].type == InputEvent::Type::Key)
      EXPECT_EQ(back.events[i].key, r.events[i].key);
    else
      EXPECT_EQ(back.events[i].position, r.events[i].position);
  }
}

struct BadRecord {
  const char* text;
  const char* where;  // "rec:N:"
  const char* what;
};

class InputRecordErrors : public ::testing::TestWithParam<BadRecord> {};

// Runs once for each row of the table below. Only DataError is caught, so a row that throws
// another exception type fails as well as a row that parses.
TEST_P(InputRecordErrors, NameTheLineAndTheProblem) {
  try {
    InputRecord::Parse(GetParam().text, "rec");
    FAIL() << "accepted: " << GetParam().text;
  } catch (const DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr(GetParam().where)) << GetParam().text;
    EXPECT_THAT(e.what(), HasSubstr(GetParam().what)) << GetParam().text;
  }
}

// The header of each row decides which lines are legal: scene, fps, frames and dt are tried under
// version 2, screen changes with a frame number under version 3. Some rows sit at a limit:
// 9223372036854775807 fits a signed 64-bit integer but is still refused as a frame, so the range
// check is separate from reading the number. Others break order or uniqueness, such as frame 3
// after frame 5, or two dt lines for frame 4.
INSTANTIATE_TEST_SUITE_P(
    Parser, InputRecordErrors,
    ::testing::Values(BadRecord{"", "rec:1:", "empty input record"},
                      BadRecord{"hello 1\n", "rec:1:", "expected the header"},
                      BadRecord{"tallysnake-input 4\n", "rec:1:", "unsupported input record version \"4\""},
                      BadRecord{"tallysnake-input 1\n12 jump 1 2\n", "rec:2:", "unknown event \"jump\""},
                      BadRecord{"tallysnake-input 1\n\n12 down 5\n", "rec:3:", "expected \"down X Y\""},
                      BadRecord{"tallysnake-input 1\n12 down 5 nan\n", "rec:2:", "expected \"down X Y\""},
                      BadRecord{"tallysnake-input 1\n5 down 1 1\n3 up 1 1\n", "rec:3:", "frame 3 comes after frame 5"},
                      BadRecord{"tallysnake-input 1\n12 key Foo\n", "rec:2:", "unknown key \"Foo\""},
                      BadRecord{"tallysnake-input 1\n12 key\n", "rec:2:", "expected \"key NAME\""},
                      BadRecord{"tallysnake-input 1\nseed -1\n", "rec:2:", "expected \"seed N\""},
                      BadRecord{"tallysnake-input 1\nscreen 0 100\n", "rec:2:", "expected \"screen WIDTH HEIGHT\""},
                      BadRecord{"tallysnake-input 1\nx down 1 2\n", "rec:2:", "expected a frame number"},
                      BadRecord{"tallysnake-input 1\n-4 down 1 2\n", "rec:2:", "expected a frame number"},
                      BadRecord{"tallysnake-input 1\n1 up 1 1\nseed 3\n", "rec:3:", "\"seed\" must come before"},
                      BadRecord{"tallysnake-input 1\n7\n", "rec:2:", "expected an event"},
                      BadRecord{"tallysnake-input 1\n9223372036854775807 key W\n", "rec:2:",
                                "beyond the last frame a run can reach"},
                      BadRecord{"tallysnake-input 2\nscene ../Level1\n", "rec:2:", "expected \"scene NAME\""},
                      BadRecord{"tallysnake-input 2\n3 up 1 1\nscene Main\n", "rec:3:", "\"scene\" must come before"},
                      BadRecord{"tallysnake-input 2\nfps 0\n", "rec:2:", "expected \"fps N\""},
                      BadRecord{"tallysnake-input 2\nframes 1000000000001\n", "rec:2:", "expected \"frames N\""},
                      BadRecord{"tallysnake-input 2\n4 dt -0.5\n", "rec:2:", "expected \"dt SECONDS\""},
                      BadRecord{"tallysnake-input 2\n4 dt 0.02\n4 dt 0.03\n", "rec:3:", "a second \"dt\" for frame 4"},
                      BadRecord{"tallysnake-input 2\n6 dt 0.02\n5 down 1 1\n", "rec:3:", "frame 5 comes after frame 6"},
                      BadRecord{"tallysnake-input 3\n4 screen 0 960 96\n", "rec:2:", "expected \"screen WIDTH HEIGHT DPI\""},
                      BadRecord{"tallysnake-input 3\n4 screen 540 960\n", "rec:2:", "expected \"screen WIDTH HEIGHT DPI\""},
                      BadRecord{"tallysnake-input 3\n4 screen 540 960 96 1 2 3\n", "rec:2:", "expected \"screen WIDTH"},
                      BadRecord{"tallysnake-input 3\n4 screen 540 960 96 -1 0 0 0\n", "rec:2:", "expected \"screen WIDTH"},
                      BadRecord{"tallysnake-input 3\n4 screen 540 960 96\n4 screen 600 960 96\n", "rec:3:",
                                "a second \"screen\" for frame 4"},
                      BadRecord{"tallysnake-input 3\n6 screen 540 960 96\n5 down 1 1\n", "rec:3:",
                                "frame 5 comes after frame 6"},
                      // what the file holds is shown escaped and cut short
                      BadRecord{"tallysnake-input 1\n12 ju\x1b[2Jmp 1 2\n", "rec:2:", "unknown event \"ju\\x1b[2Jmp\""}));

TEST(InputRecord, ErrorsShowNoControlBytesAndNoRunawayLines) {
  // The first text has a ten-million-character line ending in control bytes, so quoting it whole
  // would break both the length limit and the byte check below.
  const std::string runaway = "tallysnake-input 1\n" + std::string(10'000'000, 'x') + "\r\x07\n";
  for (const std::string& text : {runaway, std::string("tallysnake-input 1\n1 key \x01\x02\x7f\n"),
                                  std::string("tallysnake-input 1\n\x1b]0;owned\x07 down 1 2\n")}) {
    try {
      InputRecord::Parse(text, "rec");
      FAIL() << "accepted";
    } catch (const DataError& e) {
      const std::string message = e.what();
      // The limit covers the whole message, source name and line number included. On failure only
      // 300 characters are printed, so a runaway message does not flood the test log.
      EXPECT_LT(message.size(), 200u) << message.substr(0, 300);
      // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative and
      // fail the comparison. A newline is below 0x20, so the message must also stay on one line.
      for (unsigned char c : message) EXPECT_TRUE(c >= 0x20 && c != 0x7f) << "byte " << int(c) << " in " << message;
    }
  }
}

TEST(InputRecord, ADirectoryIsSaidToBeADirectory) {
  const auto dir = std::filesystem::temp_directory_path() / "tally-record-dir-test";
  // create_directories accepts a directory that already exists, so one left by an earlier run does
  // no harm.
  std::filesystem::create_directories(dir);
  try {
    InputRecord::Read(dir);
    FAIL() << "accepted";
  } catch (const DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr("is a directory, not an input record"));
  }
  std::filesystem::remove_all(dir);
}

TEST(InputRecord, TheSceneListFrameRateAndFrameTimesGoThroughTheFile) {
  InputRecord r;
  r.seed = 9;
  r.fps = 30;
  r.frames = 10;
  r.scenes = {"StartMenuScene", "Overlay_2"};
  r.events = {{0, InputEvent::Type::Down, {10, 20}, Key::W}, {5, InputEvent::Type::Up, {11, 22}, Key::W}};
  // These values need enough digits in the text to return as the same float: 1/3 has no finite
  // decimal form, and 0.0000123 loses digits if written with a fixed number of decimals.
  r.frameTimes = {{0, 0.0171234f}, {3, 1.0f / 3.0f}, {5, 0.1f}, {8, 0.0000123f}};
  const std::string text = r.Write();
  // rfind with position 0 can match only at the start, so this is a "starts with" test. Scenes,
  // frame rate and frame times raise the header to version 2; without screen changes it goes no
  // higher.
  EXPECT_EQ(text.rfind("tallysnake-input 2\n", 0), 0u) << text;
  const InputRecord back = InputRecord::Parse(text);
  EXPECT_EQ(back.fps, 30);
  EXPECT_EQ(back.frames, 10);
  EXPECT_EQ(back.scenes, r.scenes);
  EXPECT_EQ(back.frameTimes, r.frameTimes) << "bit for bit:\n" << text;
  EXPECT_EQ(back.events, r.events);
  EXPECT_EQ(back.LastFrame(), 5) << "frame times are not events";

  InputReplayer replay(back);
  const float fixed = 1.0f / 30;
  // Frames 0, 3, 5 and 8 have a recorded time; the others fall back to the fixed step passed in.
  const float expected[] = {0.0171234f, fixed, fixed, 1.0f / 3.0f, fixed, 0.1f, fixed, fixed, 0.0000123f, fixed};
  for (long long f = 0; f < 10; ++f) EXPECT_EQ(replay.FrameSeconds(f, fixed), expected[f]) << "frame " << f;

  InputRecorder recorder;
  // A step equal to the fixed one leaves no entry, while 0.05 against 1/30 (about 0.033) does, so
  // the result holds frame 1 alone.
  recorder.RecordFrameTime(0, fixed, fixed);
  recorder.RecordFrameTime(1, 0.05f, fixed);
  EXPECT_EQ(recorder.Result().frameTimes, (std::vector<FrameTime>{{1, 0.05f}})) << "only steps that differ";
}

TEST(InputRecord, AVersionOneRecordStaysVersionOne) {
  const std::string text = "tallysnake-input 1\nseed 4\n3 key W\n";
  EXPECT_EQ(InputRecord::Parse(text).Write(), text);
}

TEST(InputReplayer, HoldsThePointerBetweenDownAndUpAndPressesKeysForOneFrame) {
  // The release and the key share frame 6, so one call to Next has to apply both lines.
  InputReplayer replay(InputRecord::Parse("tallysnake-input 1\n2 down 10 20\n4 move 30 40\n6 up 35 45\n6 key W\n"));
  std::vector<FrameInput> frames;
  for (long long f = 0; f < 8; ++f) frames.push_back(replay.Next(f));
  EXPECT_FALSE(frames[1].pointerHeld);
  EXPECT_TRUE(frames[2].pointerWentDown);
  EXPECT_TRUE(frames[2].pointerHeld);
  EXPECT_FALSE(frames[3].pointerWentDown);
  EXPECT_TRUE(frames[3].pointerHeld);
  // Frame 3 has no line of its own: the position from frame 2 stays until the move on frame 4.
  EXPECT_EQ(frames[3].pointerPosition, Vector2(10, 20));
  EXPECT_EQ(frames[5].pointerPosition, Vector2(30, 40));
  EXPECT_TRUE(frames[5].pointerHeld);
  // The release frame reports the pointer as gone up and no longer held, both at once.
  EXPECT_TRUE(frames[6].pointerWentUp);
  EXPECT_FALSE(frames[6].pointerHeld);
  EXPECT_TRUE(frames[6].keysDown.test(static_cast<std::size_t>(Key::W)));
  EXPECT_FALSE(frames[7].keysDown.test(static_cast<std::size_t>(Key::W)));
  EXPECT_EQ(frames[7].pointerPosition, Vector2(35, 45));
}

TEST(InputRecorder, RecordedFramesReplayToTheSameInput) {
  std::vector<FrameInput> original(12);
  original[1].pointerWentDown = original[1].pointerHeld = true;
  original[1].pointerPosition = {100, 200};
  for (int f = 2; f < 7; ++f) {
    original[f].pointerHeld = true;
    // Runs from x = 115 on frame 2 to 145 on frame 6, in steps that are exact in a float, so a
    // move is needed on each frame.
    original[f].pointerPosition = {100.0f + f * 7.5f, 200};
  }
  original[7].pointerWentUp = true;
  original[7].pointerPosition = {160, 210};
  original[9].keysDown.set(static_cast<std::size_t>(Key::Q));
  original[9].keysHeld.set(static_cast<std::size_t>(Key::Q));
  original[9].pointerPosition = {160, 210};
  original[8].pointerPosition = {160, 210};
  // The position must come back even with no button down, so the recorder has to note hover moves
  // too.
  original[10].pointerPosition = {400, 90};  // hovering, nothing pressed
  original[11].pointerPosition = {410, 95};

  InputRecorder recorder;
  for (std::size_t f = 0; f < original.size(); ++f) recorder.Record(static_cast<long long>(f), original[f]);
  InputReplayer replay(InputRecord::Parse(recorder.Result().Write()));
  // Starts at 1, so the replayer's first call is for frame 1 and frame 0, left at its defaults, is
  // not compared.
  for (std::size_t f = 1; f < original.size(); ++f) {
    const FrameInput got = replay.Next(static_cast<long long>(f));
    EXPECT_EQ(got.pointerWentDown, original[f].pointerWentDown) << f;
    EXPECT_EQ(got.pointerHeld, original[f].pointerHeld) << f;
    EXPECT_EQ(got.pointerWentUp, original[f].pointerWentUp) << f;
    EXPECT_EQ(got.pointerPosition, original[f].pointerPosition) << f;
    // Only presses are compared; keysHeld, also set on frame 9, is outside this check.
    EXPECT_EQ(got.keysDown, original[f].keysDown) << f;
  }
}

TEST(InputRecord, GarbageIsRefusedWithADataErrorNeverACrash) {
  const char* tokens[] = {"tallysnake-input", "1", "seed", "screen", "down", "up", "move", "key", "W",
                          "-5", "99999999999999999999", "1e9", "nan", "#", "\t", "\r", "\n", " ", "0", "x"};
  // A fixed start value gives the same 3000 texts on each run, so a failure can be repeated.
  std::uint32_t state = 12345;
  // Unsigned 32-bit arithmetic wraps by definition, which the generator relies on; each call
  // updates state and returns the new value.
  auto next = [&]() { return state = state * 1664525u + 1013904223u; };
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    // Odd rounds start with a valid header so that the random words reach the line parser; even
    // rounds test the header check itself.
    std::string text = round % 2 ? "tallysnake-input 1\n" : "";
    const int words = static_cast<int>(next() % 12);
    for (int w = 0; w < words; ++w) {
      text += tokens[next() % std::size(tokens)];
      text += (next() % 3 == 0) ? "\n" : " ";
    }
    try {
      InputRecord::Parse(text, "fuzz");
      ++accepted;
    } catch (const DataError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("fuzz:", 0), 0u) << e.what();
    }
  }
  // Without this, a parser that refused every text would pass the loop.
  EXPECT_GT(accepted, 0);
}

TEST(InputRecord, ScreenChangesAreRecordedOnceReadBackAndReplayedOnTheirFrame) {
  InputRecorder recorder;
  // Result() gives access to the recorder's own record: the size set here appears in the text
  // written later.
  recorder.Result().screenWidth = 1080;
  recorder.Result().screenHeight = 1920;
  // No insets here, so its line ends after the DPI; the turned screen has insets and gets four
  // more numbers.
  const ScreenMetrics phone{540, 960, 96.5f, std::nullopt};
  const ScreenMetrics turned{960, 540, 96.5f, ScreenInsets{0, 44, 0, 44}};
  recorder.RecordScreen(0, phone);
  recorder.RecordScreen(3, phone);  // the same again: nothing new
  recorder.RecordScreen(7, turned);
  FrameInput press;
  press.pointerWentDown = press.pointerHeld = true;
  recorder.Record(7, press);
  // Screen changes call for version 3. On frame 7 the screen line comes before the press, and the
  // press has the default position, hence "7 down 0 0".
  const std::string text = recorder.Result().Write();
  EXPECT_EQ(text,
            "tallysnake-input 3\nscreen 1080 1920\n0 screen 540 960 96.5\n7 screen 960 540 96.5 0 44 0 44\n"
            "7 down 0 0\n");
  const InputRecord back = InputRecord::Parse(text);
  EXPECT_EQ(back.screens, recorder.Result().screens);
  InputReplayer replayer(back);
  std::vector<std::optional<ScreenMetrics>> seen;
  // Unlike the pointer position, a screen change is handed out on its own frame only: 0 and 7 have
  // a value, the rest are empty.
  for (long long frame = 0; frame < 9; ++frame) seen.push_back(replayer.Next(frame).screen);
  EXPECT_EQ(seen, (std::vector<std::optional<ScreenMetrics>>{phone, std::nullopt, std::nullopt, std::nullopt,
                                                              std::nullopt, std::nullopt, std::nullopt, turned,
                                                              std::nullopt}));
}

TEST(InputRecord, RecordsWithoutScreenChangesKeepTheirOlderVersion) {
  InputRecord r;
  r.events = {{2, InputEvent::Type::Key, {0, 0}, Key::W}};
  EXPECT_EQ(r.Write(), "tallysnake-input 1\n2 key W\n");
  // Setting the frame rate alone is enough to move the same record from version 1 to version 2.
  r.fps = 60;
  EXPECT_EQ(r.Write(), "tallysnake-input 2\nfps 60\n2 key W\n");
  // The screen line here has no frame number: it describes the record as a whole and must not be
  // replayed as a change.
  InputReplayer replayer(InputRecord::Parse("tallysnake-input 2\nscreen 720 1280\n1 down 5 6\n"));
  EXPECT_FALSE(replayer.Next(0).screen);
  EXPECT_FALSE(replayer.Next(1).screen) << "an old record leaves the screen as the run starts it";
}
