// The one frame loop: its stop rules, and what it asks of a platform, on a scripted one.
#include "TestEngine.h"
#include "app/FrameLoop.h"

#include "platform/core/Time.h"
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

/// Writes down every call; quits from the device at `quitAtFrame`, fails to open on ask.
class ScriptedPlatform final : public Platform {
 public:
  // Calls are logged in order, so comparing the whole vector checks both the sequence and the
  // number of calls.
  std::vector<std::string> calls;
  // Frames count from 0, so -1 matches no frame and the device never quits; `backgroundAt` works
  // the same way.
  long long quitAtFrame = -1;
  bool openFails = false;
  bool pictures = false;
  // Differs from the steps a time filter returns in these tests, so a measured time can't pass for
  // a filtered one.
  float seconds = 0.25f;
  std::optional<ScreenMetrics> firstScreen;  // what frame 0 says about the screen
  long long backgroundAt = -1;
  std::vector<bool> wantedLists;  // the engine's wish for render lists at each Present
  Engine* engine = nullptr;       // only to look, never to call

  bool ShowsPictures() const override { return pictures; }

  // Logs before it reports failure, so a refused open still leaves "open" in the record.
  bool Open() override {
    calls.push_back("open");
    return !openFails;
  }
  FrameInput PollInput(long long frame) override {
    calls.push_back("poll " + std::to_string(frame));
    FrameInput input;
    input.quitRequested = frame == quitAtFrame;
    // Only frame 0 carries screen metrics; later frames leave the field empty, so a size still
    // seen on frame 1 must have been kept from frame 0.
    if (frame == 0) input.screen = firstScreen;
    input.appBackground = input.appPaused = frame == backgroundAt;
    return input;
  }
  float FrameSeconds() override { return seconds; }
  void Present(const FrameOutput&, bool last) override {
    calls.push_back(last ? "present last" : "present");
    // Sampled during the call, because the wish is expected to be gone once the run has ended.
    if (engine) wantedLists.push_back(engine->RenderListWanted());
  }
  void Close() override { calls.push_back("close"); }
  int ExitCode() const override { return openFails ? 1 : 0; }
};

// The log expected of a run of n frames: Frames(2) gives open, poll 0, present, poll 1, present
// last, close. With n = 0 only open and close remain. As the final present is marked whichever
// rule stops the run, the loop has to know that a frame is the last before presenting it.
std::vector<std::string> Frames(int n, bool lastIsLast = true) {
  std::vector<std::string> out{"open"};
  for (int i = 0; i < n; ++i) {
    out.push_back("poll " + std::to_string(i));
    out.push_back(i + 1 == n && lastIsLast ? "present last" : "present");
  }
  out.push_back("close");
  return out;
}

}  // namespace

TEST(FrameLoop, EachStopRuleEndsTheRunAfterTheFrameThatMetIt) {
  struct Case {
    const char* name;
    long long frames;
    long long deviceQuitAt;
    long long inputQuitAt;  // a replay or the autopilot asks to quit
    int doneAfter;          // frames after which `done` says so; -1 never
    int expectFrames;
  };
  // A quit seen on frame k still lets that frame run, so a device quit at 1 gives 2 frames (0 and
  // 1) and an input quit at 3 gives 4. `done` compares a count of finished frames instead, so 4
  // gives 4, and 0 stops the run before the first poll.
  for (const Case& c : std::vector<Case>{{"frame count", 3, -1, -1, -1, 3},
                                          {"no frames", 0, -1, -1, -1, 0},
                                          {"device quit", 10, 1, -1, -1, 2},
                                          {"input quit", 10, -1, 3, -1, 4},
                                          {"done", 10, -1, -1, 4, 4},
                                          {"done at once", 10, -1, -1, 0, 0}}) {
    SCOPED_TRACE(c.name);
    Engine engine(StrictEngineConfig(5));
    ScriptedPlatform platform;
    platform.quitAtFrame = c.deviceQuitAt;
    FrameLoop loop;
    loop.frames = c.frames;
    loop.input = [&](long long frame, const FrameInput& device) {
      FrameInput input = device;
      // The filter replaces the device's input; a closed window must still end the run.
      input.quitRequested = frame == c.inputQuitAt;
      return input;
    };
    // Left unset for -1, so those cases also cover a loop without a `done` callback.
    if (c.doneAfter >= 0) loop.done = [&] { return Time::FrameCount() >= c.doneAfter; };
    // Starts at a value no run can produce, so the cases of 0 frames prove that RunFrames writes
    // the count.
    long long ran = -1;
    EXPECT_EQ(RunFrames(engine, platform, loop, &ran), 0);
    EXPECT_EQ(ran, c.expectFrames);
    EXPECT_EQ(platform.calls, Frames(c.expectFrames));
    EXPECT_EQ(Time::FrameCount(), c.expectFrames);
  }
}

TEST(FrameLoop, TheTimeFilterGivesTheStepTheEngineRuns) {
  Engine engine(StrictEngineConfig(5));
  ScriptedPlatform platform;
  FrameLoop loop;
  loop.frames = 3;
  std::vector<float> seen;
  // A replay hands in its own time steps.
  loop.frameTime = [&](long long frame, float measured) {
    // The filter is handed the platform's own FrameSeconds, then replaces it with 0.01, 0.02 and
    // 0.03 for frames 0 to 2.
    EXPECT_FLOAT_EQ(measured, 0.25f);
    return 0.01f * static_cast<float>(frame + 1);
  };
  loop.done = [&] {
    seen.push_back(Time::UnscaledDeltaTime());
    return false;
  };
  long long ran = 0;
  RunFrames(engine, platform, loop, &ran);
  EXPECT_EQ(ran, 3);
  // `done` is asked before the first frame and after each one but the last (the frame
  // count ends the run there first).
  ASSERT_EQ(seen.size(), 3u);
  // seen[0] was taken before any frame ran, so it says nothing about the filter; seen[1] holds
  // frame 0's step.
  EXPECT_FLOAT_EQ(seen[1], 0.01f);
  EXPECT_FLOAT_EQ(seen[2], 0.02f);
  // No `done` call follows the last frame, so its step is read from the clock after the run.
  EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.03f);
}

TEST(FrameLoop, APlatformThatCannotOpenRunsNoFrameAndGivesItsExitCode) {
  Engine engine(StrictEngineConfig(5));
  ScriptedPlatform platform;
  platform.openFails = true;
  FrameLoop loop;
  loop.frames = 5;
  EXPECT_EQ(RunFrames(engine, platform, loop), 1);
  // Close is expected even after a failed open, with no poll or present between them.
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"open", "close"}));
  EXPECT_EQ(Time::FrameCount(), 0);
}

TEST(FrameLoop, AFrameThatThrowsStillClosesThePlatform) {
  Engine engine(StrictEngineConfig(5));
  ScriptedPlatform platform;
  FrameLoop loop;
  loop.frames = 5;
  loop.input = [](long long frame, const FrameInput& device) -> FrameInput {
    // Thrown after frame 1 is polled and before it is presented, which is why the log below ends
    // with "poll 1" and then "close".
    if (frame == 1) throw std::runtime_error("broken record");
    return device;
  };
  EXPECT_THROW(RunFrames(engine, platform, loop), std::runtime_error);
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"open", "poll 0", "present", "poll 1", "close"}));
}

TEST(FrameLoop, ABrowserStepsTheSameLoopOneFrameAtATime) {
  Engine engine(StrictEngineConfig(5));
  ScriptedPlatform platform;
  FrameLoop loop;
  loop.frames = 3;
  FrameRunner runner(engine, platform, loop);
  ASSERT_TRUE(runner.Open());
  EXPECT_TRUE(runner.Step());
  EXPECT_TRUE(runner.Step());
  EXPECT_EQ(runner.FramesRun(), 2);
  // Step returns whether another frame may follow, so the frame that reaches the limit runs and
  // already answers false.
  EXPECT_FALSE(runner.Step()) << "the third frame is the last";
  EXPECT_FALSE(runner.Step()) << "and nothing runs after it";
  EXPECT_EQ(runner.FramesRun(), 3);
  EXPECT_EQ(runner.Finish(), 0);
  // Finish can be repeated: it gives the same exit code, and the log below holds a single "close".
  EXPECT_EQ(runner.Finish(), 0);
  EXPECT_EQ(platform.calls, Frames(3)) << "closed once";
  EXPECT_EQ(Time::FrameCount(), 3);
}

TEST(FrameLoop, WhatTheDeviceLearnedGetsPastAFilterThatReplacesItsInput) {
  Engine engine(StrictEngineConfig(5));
  ScriptedPlatform platform;
  platform.firstScreen = ScreenMetrics{540, 960, 160, std::nullopt};
  // Frame 1 is the last of the two, so nothing resumes the sound before the check after the run.
  platform.backgroundAt = 1;
  FrameLoop loop;
  loop.frames = 2;
  std::vector<int> widthsSeen;
  // As a replay does: the device's input is dropped for the record's.
  loop.input = [&](long long, const FrameInput&) {
    // Read inside the filter, so the new width must be applied after the poll and before the
    // filter runs; otherwise the first entry would not be 540.
    widthsSeen.push_back(Screen::Width());
    return FrameInput{};
  };
  EXPECT_EQ(RunFrames(engine, platform, loop), 0);
  EXPECT_EQ(widthsSeen, (std::vector<int>{540, 540})) << "the autopilot aims on the frame's own screen";
  EXPECT_EQ(Screen::Height(), 960);
  EXPECT_FLOAT_EQ(Screen::Dpi(), 160);
  EXPECT_TRUE(engine.Audio().Suspended()) << "the sound stops in the background under a replay too";
}

TEST(FrameLoop, FramesBuildRenderListsOnlyWhileAPlatformShowsThem) {
  for (bool pictures : {false, true}) {
    SCOPED_TRACE(pictures);
    Engine engine(StrictEngineConfig(5));
    ScriptedPlatform platform;
    platform.pictures = pictures;
    // Without this pointer Present records nothing and `wantedLists` would stay empty.
    platform.engine = &engine;
    FrameLoop loop;
    loop.frames = 2;
    RunFrames(engine, platform, loop);
    EXPECT_EQ(platform.wantedLists, (std::vector<bool>{pictures, pictures}));
    EXPECT_FALSE(engine.RenderListWanted()) << "not after the run";
  }
}
