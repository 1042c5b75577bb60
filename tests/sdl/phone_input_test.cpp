// A phone's input as SDL delivers it, pushed into a live offscreen window running the real
// game: finger events steer and tap, a second finger and mouse events made from touches
// change nothing, and the moments a phone imposes (background, return, termination) pause,
// keep the pause and lose no progress.
#include "TestEngine.h"
#include "flow/GameMonitor.h"
#include "platform/services/Backends.h"
#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"
#include "app/FrameLoop.h"
#include "platform/sdl/SdlRunner.h"
#include "finish/Projectile.h"
#include "flow/FlowKit.h"
#include "finish/ShootSystemOnFinish.h"
#include "snake/Snake.h"
#include "snake/SnakePartEntity.h"
#include "ui/PauseMenu.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;

// The drawable's size in the tests. Touches are pushed as fractions and arrive as pixels, so x =
// 0.25 is expected at 67.5.
constexpr int kWidth = 270;
constexpr int kHeight = 480;

// Queues a touch as SDL would deliver it, with x and y as fractions of the drawable. SDL copies
// the event into its queue, so the local may go out of scope. All touches share one device, and
// only the finger id tells them apart.
void PushFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.pressure = 1;
  SDL_PushEvent(&e);
}

// Application events carry no data beyond their type, so the rest stays zero.
void PushApp(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  SDL_PushEvent(&e);
}

/// The centre of a screen-canvas element as a touch position (0..1 of the drawable).
Vector2 TouchAt(const std::string& objectName) {
  const GameObject* o = flowkit::FindAny(objectName);
  const RectTransform* rt = o ? o->GetComponent<RectTransform>() : nullptr;
  // Records the failure and returns the middle of the screen, so the run can go on and end
  // normally instead of following a null pointer inside the frame callback.
  if (!rt) {
    ADD_FAILURE() << "no element " << objectName;
    return {0.5f, 0.5f};
  }
  // The layout depends on the current screen size, so the callers ask from inside a running
  // window. An element at x = 85 with width 100 on a screen 270 wide gives 135 / 270 = 0.5.
  const Rect r = UiLayout::ScreenRect(*rt);
  return {(r.x + r.width / 2) / static_cast<float>(Screen::Width()),
          (r.y + r.height / 2) / static_cast<float>(Screen::Height())};
}

// A test calls Start, then Run, and afterwards reads `inputs`, which is keyed by frame number.
class PhoneInput : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    static std::atomic<int> counter{0};
    // Process id and counter give each test a data folder of its own, so saved progress cannot
    // leak from one to the next.
    data = fs::temp_directory_path() / ("tally-phone-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(data);
  }
  void TearDown() override {
    // The engine was given this folder for its data, so it is destroyed before the folder is
    // deleted.
    engine.reset();
    fs::remove_all(data);
  }
  Engine& Start(const char* scene) {
    EngineConfig config = StrictEngineConfig(11);
    config.inMemoryServices = false;  // the prefs and analytics files of a real run
    config.dataFolder = data;
    // The new engine is built before the assignment releases the old one. A test that starts twice
    // must reset the pointer first, or two engines would exist at once.
    engine = std::make_unique<Engine>(config);
    // Replaces the analytics backend with one in memory before the scene loads, so the events sent
    // from then on stay out of the folder.
    engine->SetAnalyticsBackend(std::make_unique<MemoryAnalyticsBackend>());
    engine->LoadSceneNow(scene);
    return *engine;
  }
  /// Runs the window for `frames` frames; `events` pushes device events before frame n's
  /// events are read; every frame's device input is kept.
  int Run(int frames, const std::function<void(long long)>& events) {
    WindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.frames = frames;
    options.beforeEvents = events;
    // The callback notes the input and hands it back unchanged, so the game plays on exactly what
    // was recorded. The map is not cleared, so a second run overwrites the frames it shares with
    // the first.
    return RunWindowed(*engine, options, [&](long long frame, const FrameInput& device) {
      inputs[frame] = device;
      return device;
    });
  }
  fs::path data;
  std::unique_ptr<Engine> engine;
  std::map<long long, FrameInput> inputs;
};

TEST_F(PhoneInput, ATapOnPlayStartsTheGame) {
  Start("StartMenuScene");
  Vector2 play;
  ASSERT_EQ(Run(12,
                [&](long long frame) {
                  if (frame == 2) {
                    // Looked up while the window runs and kept outside the lambda, so the finger
                    // lifts on frame 4 exactly where it went down on frame 2.
                    play = TouchAt("playButton");
                    PushFinger(SDL_FINGERDOWN, 7, play.x, play.y);
                  }
                  if (frame == 4) PushFinger(SDL_FINGERUP, 7, play.x, play.y);
                }),
            0);
  EXPECT_TRUE(inputs[2].pointerWentDown);
  EXPECT_TRUE(inputs[4].pointerWentUp);
  EXPECT_NEAR(inputs[2].pointerPosition.x, play.x * kWidth, 1.0f) << "touches are fractions of the drawable";
  // Checked after the remaining frames have run, which gives the scene change time to happen after
  // the release.
  EXPECT_NE(SceneManager::GetSceneByName("Main"), nullptr) << "the tap on PLAY did not load the game";
}

TEST_F(PhoneInput, ADragSteersTheSnakeToItsSide) {
  struct Case {
    float toX;
    float sign;
  };
  // Both sides are tried, so a snake that drifts one way by itself cannot pass.
  for (const Case c : {Case{0.9f, 1.0f}, Case{0.1f, -1.0f}}) {
    Start("Main");
    ASSERT_EQ(Run(100,
                  [&](long long frame) {
                    if (frame == 10) PushFinger(SDL_FINGERDOWN, 3, 0.5f, 0.8f);
                    // Moves in ten equal steps, as a real drag would, instead of one jump. Toward
                    // 0.9, frame 11 is at 0.54 and frame 20 reaches 0.9, where the finger rests
                    // until it lifts on frame 95.
                    if (frame > 10 && frame <= 20) PushFinger(SDL_FINGERMOTION, 3, 0.5f + (c.toX - 0.5f) * (frame - 10) / 10.0f, 0.8f);
                    if (frame == 95) PushFinger(SDL_FINGERUP, 3, c.toX, 0.8f);
                  }),
              0);
    Snake* snake = FindObjectOfType<Snake>();
    ASSERT_NE(snake, nullptr);
    // Multiplying by the sign lets one check serve both sides: for the left drag an x of -1.5
    // becomes 1.5, so the snake must be more than one unit off the middle.
    EXPECT_GT(snake->transform.Position().x * c.sign, 1.0f) << "dragging toward x=" << c.toX << " did not steer that way";
    // Ends this engine before the next pass builds another one.
    engine.reset();
  }
}

TEST_F(PhoneInput, ASecondFingerAndMouseEventsMadeFromTouchesAreIgnored) {
  Start("StartMenuScene");
  ASSERT_EQ(Run(10,
                [&](long long frame) {
                  if (frame == 2) PushFinger(SDL_FINGERDOWN, 1, 0.25f, 0.5f);
                  if (frame == 3) {
                    PushFinger(SDL_FINGERDOWN, 2, 0.75f, 0.25f);
                    PushFinger(SDL_FINGERMOTION, 2, 0.8f, 0.3f);
                  }
                  if (frame == 4) PushFinger(SDL_FINGERUP, 2, 0.8f, 0.3f);
                  if (frame == 5) {
                    SDL_Event e{};
                    // Imitates the mouse release that SDL makes from a touch, marked by the touch
                    // mouse id. If it counted, the held finger would appear to lift on frame 5 and
                    // the pointer could jump to (10, 10).
                    e.type = SDL_MOUSEBUTTONUP;
                    e.button.which = SDL_TOUCH_MOUSEID;
                    e.button.button = SDL_BUTTON_LEFT;
                    e.button.x = 10;
                    e.button.y = 10;
                    SDL_PushEvent(&e);
                  }
                  if (frame == 7) PushFinger(SDL_FINGERUP, 1, 0.3f, 0.5f);
                }),
            0);
  // Covers the second finger's press and move on frame 3, its release on frame 4, the mouse event
  // on frame 5 and a quiet frame 6. The pointer must stay at 67.5 through all of them.
  for (long long frame = 3; frame <= 6; ++frame) {
    EXPECT_TRUE(inputs[frame].pointerHeld) << "frame " << frame;
    EXPECT_FALSE(inputs[frame].pointerWentUp) << "frame " << frame;
    EXPECT_FALSE(inputs[frame].pointerWentDown) << "frame " << frame;
    EXPECT_FLOAT_EQ(inputs[frame].pointerPosition.x, 0.25f * kWidth) << "frame " << frame;
  }
  // The first finger still ends its own touch: its release on frame 7 is reported at 0.3 * 270 =
  // 81.
  EXPECT_TRUE(inputs[7].pointerWentUp);
  EXPECT_FLOAT_EQ(inputs[7].pointerPosition.x, 0.3f * kWidth);
}

TEST_F(PhoneInput, ATapAtTheFinishFires) {
  Start("ShootoutBed");
  long long armedAt = -1, tappedAt = -1;
  int digitBefore = 0, digitAfter = 0;
  bool projectileSeen = false;
  ASSERT_EQ(Run(400,
                [&](long long frame) {
                  ShootSystemOnFinish* shooter = FindObjectOfType<ShootSystemOnFinish>();
                  if (!shooter) return;
                  // Keeps only the first frame on which the shooter accepts input, as the tap is
                  // timed from there.
                  if (armedAt < 0 && shooter->Interactable()) armedAt = frame;
                  // Past the first 0.1 s after arming, when a tap may fire.
                  if (armedAt >= 0 && tappedAt < 0 && frame >= armedAt + 12) {
                    // Read before the touch is queued, so it is the digit without the shot.
                    digitBefore = FindObjectOfType<Snake>()->GetMainPart().PartDigit();
                    PushFinger(SDL_FINGERDOWN, 9, 0.5f, 0.45f);
                    tappedAt = frame;
                  }
                  // Reads the outcome two frames after the tap and not at the end of the run, when
                  // the projectile could be gone and more could have changed the digit. If arming
                  // came on frame 100, the tap is on 112 and this on 114.
                  if (tappedAt >= 0 && frame == tappedAt + 2) {
                    PushFinger(SDL_FINGERUP, 9, 0.5f, 0.45f);
                    digitAfter = FindObjectOfType<Snake>()->GetMainPart().PartDigit();
                    projectileSeen = FindObjectOfType<Projectile>() != nullptr;
                  }
                }),
            0);
  // Without these two checks the lookup below would use frame -1, for which the map would quietly
  // create an empty input.
  ASSERT_GE(armedAt, 0) << "the shoot-out never started";
  ASSERT_GE(tappedAt, 0);
  EXPECT_TRUE(inputs[tappedAt].pointerWentDown);
  EXPECT_EQ(digitAfter, digitBefore - 1) << "the tap did not fire: a shot costs the head one";
  EXPECT_TRUE(projectileSeen) << "no projectile in flight after the tap";
}

TEST_F(PhoneInput, BackgroundPausesAndSilencesReturnKeepsThePauseTerminatingLosesNothing) {
  Start("Main");
  // The flags start out opposite to what is expected, so a run that ends before the sampling
  // frames fails instead of passing by default.
  bool suspendedInBackground = false, suspendedAfterReturn = true, pausedAfterReturn = false;
  const int code = Run(200, [&](long long frame) {
    // Never lifted by the test, so the release seen on frame 20 can only come from the pause.
    if (frame == 10) PushFinger(SDL_FINGERDOWN, 5, 0.5f, 0.8f);
    if (frame == 20) {
      PushApp(SDL_APP_WILLENTERBACKGROUND);
      // What arrives after "will enter background" belongs to the next frame: the frame
      // that pauses runs before the system may suspend the app.
      PushFinger(SDL_FINGERDOWN, 6, 0.5f, 0.5f);
    }
    if (frame == 22) suspendedInBackground = engine->Audio().Suspended();
    if (frame == 25) PushApp(SDL_APP_DIDENTERFOREGROUND);
    if (frame == 40) {
      suspendedAfterReturn = engine->Audio().Suspended();
      pausedAfterReturn = FindObjectOfType<PauseMenu>(true)->IsOpened();
      // The win comes one frame before termination, which leaves hardly any time for a later save
      // to hide lost progress.
      GameMonitor::Instance().Win();
    }
    // The run was asked for 200 frames, so only this event can account for an end at frame 41.
    if (frame == 41) PushApp(SDL_APP_TERMINATING);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(inputs[20].appPaused);
  EXPECT_TRUE(inputs[20].pointerWentUp) << "the held touch ends with the pause";
  EXPECT_TRUE(inputs[20].pointerCancelled) << "a touch the system took away must click nothing";
  EXPECT_FALSE(inputs[20].pointerWentDown);
  EXPECT_TRUE(inputs[21].pointerWentDown) << "the events after the background event come a frame later";
  EXPECT_TRUE(suspendedInBackground);
  EXPECT_TRUE(inputs[25].appResumed);
  EXPECT_FALSE(suspendedAfterReturn);
  EXPECT_TRUE(pausedAfterReturn) << "the game must stay paused until the player resumes";
  EXPECT_TRUE(inputs[41].quitRequested);
  // The map is ordered, so its last key is the last frame that ran. Indexing it with a later frame
  // above this check would insert that key and break it.
  EXPECT_EQ(inputs.rbegin()->first, 41) << "terminating must end the run at once";
  // The win just before the end is on disk.
  std::ifstream in(data / "prefs.json");
  ASSERT_TRUE(in) << "no prefs.json after the run";
  nlohmann::json prefs = nlohmann::json::parse(in);
  // The folder was new, so the value must come from this run. A missing key reads as 0 and fails
  // just as an unsaved level would.
  EXPECT_EQ(prefs.value("Level", 0), 2);
}

}  // namespace
