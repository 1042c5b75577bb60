// Display and input setup: the field-of-view line, the target frame rate, the listener
// report, and the tap and double-tap checks.
#include "flow/FlowKit.h"

#include "platform/services/Audio.h"
#include "platform/render/Render.h"
#include "ui/AudioListenerFix.h"
#include "ui/ResolutionFix.h"
#include "ui/SetTargetFrameRate.h"
#include "ui/UserInputHandler.h"
#include "util/DoubleClickCommand.h"
#include "util/Mediator.h"
#include "util/SingleClickCommand.h"

#include <algorithm>

using flowkit::Kit;

namespace {

TEST(ResolutionFix, FieldOfViewFollowsTheLineThroughBothReferences) {
  struct Case {
    int w, h;
    float fov;
  };
  for (Case c : {Case{1080, 1920, 42.96f}, Case{1000, 1334, 50.0f}, Case{5000, 10821, 36.8228f},
                 Case{1920, 1080, 62.25f}}) {
    Kit kit;
    kit.Start();
    kit.engine->SetScreenSize(c.w, c.h);
    GameObject& cam = GameObject::Create("Camera");
    Camera& camera = cam.AddComponent<Camera>();
    cam.AddComponent<ResolutionFix>();
    kit.Frames(1);
    EXPECT_NEAR(camera.fieldOfView, c.fov, 0.01f) << c.w << "x" << c.h;
    // Computed once: a later resize keeps it.
    kit.engine->SetScreenSize(c.h, c.w);
    kit.Frames(1);
    EXPECT_NEAR(camera.fieldOfView, c.fov, 0.01f);
  }
}

TEST(ResolutionFix, NeedsACameraBesideIt) {
  Kit kit;
  kit.Start();
  // Strict mode hands the error of the failed creation back from the frame.
  EXPECT_THROW(
      {
        GameObject::Create("NoCamera").AddComponent<ResolutionFix>();
        kit.Frames(1);
      },
      DataError);
}

TEST(SetTargetFrameRate, AsksForSixty) {
  Kit kit;
  kit.Start();
  Application::SetTargetFrameRate(30);
  GameObject::Create("Setup").AddComponent<SetTargetFrameRate>();
  EXPECT_EQ(Application::TargetFrameRate(), 60);
}

TEST(AudioListenerFix, LogsEveryListenersObject) {
  Kit kit;
  kit.Start();
  GameObject::Create("EarA").AddComponent<AudioListener>();
  GameObject::Create("EarB").AddComponent<AudioListener>();
  GameObject::Create("Reporter").AddComponent<AudioListenerFix>();
  Debug::ClearCapture();
  kit.Frames(1);
  const auto& log = Debug::Captured();
  EXPECT_NE(std::find(log.begin(), log.end(), "EarA"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "EarB"), log.end());
}

// Presses as (frame it goes down, frames held); one frame is 1/60 s.
struct Press {
  int down, held;
};

class Taps : public ::testing::Test {
 protected:
  void SetUp() override {
    kit.Start();
    GameObject::Create("Input").AddComponent<UserInputHandler>();
    single = [this](const SingleClickCommand&) { ++singles; };
    dbl = [this](const DoubleClickCommand&) { ++doubles; };
    Mediator::Subscribe<SingleClickCommand>(single);
    Mediator::Subscribe<DoubleClickCommand>(dbl);
    kit.Frames(1);
  }
  void TearDown() override {
    Mediator::DeleteSubscriber<SingleClickCommand>(single);
    Mediator::DeleteSubscriber<DoubleClickCommand>(dbl);
  }
  void Play(const std::vector<Press>& presses, int totalFrames) {
    for (int f = 0; f < totalFrames; ++f) {
      FrameInput in;
      for (const Press& p : presses) {
        if (f == p.down) in.pointerWentDown = true;
        if (f >= p.down && f < p.down + p.held) in.pointerHeld = true;
        if (f == p.down + p.held) in.pointerWentUp = true;
      }
      kit.engine->Frame(1.0f / 60.0f, in);
    }
  }
  Kit kit;
  int singles = 0, doubles = 0;
  MediatorCallback<SingleClickCommand> single;
  MediatorCallback<DoubleClickCommand> dbl;
};

TEST_F(Taps, ShortPressPublishesOnceOnRelease) {
  Play({{2, 6}}, 10);  // 0.1 s
  EXPECT_EQ(singles, 1);
}

TEST_F(Taps, LongPressPublishesNothing) {
  Play({{2, 12}}, 30);  // 0.2 s
  EXPECT_EQ(singles, 0);
}

TEST_F(Taps, EveryPressIsShortWhileTheClockStands) {
  Time::SetTimeScale(0);
  Play({{2, 40}}, 50);
  EXPECT_EQ(singles, 1);
}

TEST_F(Taps, DoubleTapWithinTheGap) {
  struct Case {
    int gapFrames;
    int doubles;
  };
  // 0.3 s apart forms a double tap; 0.5 s apart does not (the count lapsed after 0.4 s).
  for (Case c : {Case{18, 1}, Case{30, 0}}) {
    doubles = 0;
    Play({{2, 3}, {2 + c.gapFrames, 3}}, 2 + c.gapFrames + 10);
    EXPECT_EQ(doubles, c.doubles) << "gap of " << c.gapFrames << " frames";
    Play({}, 40);
  }
}

TEST_F(Taps, TheDoubleTapGapIsMeasuredInGameTime) {
  struct Case {
    float timeScale;
    int gapFrames;  // real time between the presses, at 60 frames a second
    int doubles;
  };
  const Case cases[] = {
      {0.0f, 60, 1},   // paused: a second of real time is no game time at all
      {0.5f, 36, 1},   // 0.6 s real, 0.3 s of game time
      {2.0f, 18, 0},   // 0.3 s real, 0.6 s of game time
  };
  for (const Case& c : cases) {
    doubles = 0;
    Time::SetTimeScale(c.timeScale);
    Play({{2, 3}, {2 + c.gapFrames, 3}}, 2 + c.gapFrames + 10);
    EXPECT_EQ(doubles, c.doubles) << "time scale " << c.timeScale;
    Time::SetTimeScale(1);
    Play({}, 40);
  }
}

}  // namespace
