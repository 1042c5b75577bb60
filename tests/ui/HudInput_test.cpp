// Presses on the HUD's buttons belong to the interface: none of them starts the run; the
// steering stick takes a press anywhere below the top bar, high on the screen too.
#include "snake/SnakeTestBed.h"

#include "flow/AudioManager.h"
#include "movement/HeadSnakeMovement.h"
#include "persistence/GameSettings.h"
#include "platform/services/Audio.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"
#include "ui/DebugMode.h"

#include <gtest/gtest.h>

namespace {

// Loads the real main scene and plays it through simulated presses, checking which touches start
// the run, what the pause panel's switches change and how the on-screen guides follow the game. A
// tap looks up the button's rectangle, then sends a press frame and a release frame at its centre,
// so it takes the same input path as a finger. Each Game owns its engine and loads the scene anew,
// so no state of the run passes from one case to the next. The steer hint test builds its engine
// by hand because it has to set the level before the scene loads.
EngineConfig GameConfig(bool debug) {
  EngineConfig config = StrictEngineConfig();
  config.debug = debug;
  return config;
}

// The screen is fixed at 1080 x 2400, and the pixel positions in the tests rely on that width: 540
// is the middle. The six frames after loading let the scene's objects start before a test looks at
// them.
struct Game {
  explicit Game(bool debug = false) : engine(GameConfig(debug)) {
    engine.SetScreenSize(1080, 2400);
    engine.LoadSceneNow("Main");
    Frames(6);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60.0f);
  }
  // One frame of pointer input. Down alone begins a press, neither flag keeps the finger held so
  // that it can drag, and up alone lifts it.
  void Press(Vector2 at, bool down, bool up) {
    FrameInput input;
    input.pointerWentDown = down;
    input.pointerHeld = !up;
    input.pointerWentUp = up;
    input.pointerPosition = at;
    engine.Frame(1.0f / 60.0f, input);
  }
  Vector2 Centre(const char* name) {
    GameObject* object = GameObject::Find(name);
    // An ASSERT cannot be used in a function that returns a value, so a missing object is recorded
    // as a failure here and the null is handled on the next line.
    EXPECT_NE(object, nullptr) << name;
    if (!object) return {0, 0};
    const Rect r = UiLayout::ScreenRect(*object->GetComponent<RectTransform>());
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  void Tap(const char* name) {
    const Vector2 at = Centre(name);
    Press(at, true, false);
    Press(at, false, true);
  }
  // A scene without a head movement counts as not running.
  bool Running() {
    auto* movement = FindObjectOfType<HeadSnakeMovement>();
    return movement && movement->IsRunning();
  }
  Engine engine;
};

TEST(HudPresses, NoButtonStartsTheRun) {
  for (const char* button : {"pauseButton", "restartButton", "LevelPill", "prevLevelButton", "nextLevelButton"}) {
    SCOPED_TRACE(button);
    Game game(true);  // the debug level buttons too
    ASSERT_TRUE(DebugMode::On());
    // The centre is read once, so press, hold and release land on the same point even if the
    // button moves or hides in between.
    const Vector2 at = game.Centre(button);
    game.Press(at, true, false);
    EXPECT_FALSE(game.Running());
    game.Press(at, false, false);
    game.Press(at, false, true);
    // A run that began a few frames after the release would be caught as well.
    game.Frames(6);
    EXPECT_FALSE(game.Running());
    if (std::string(button) == "pauseButton") {
      // The press on Resume is the panel's too: the run waits for a touch of its own.
      game.Tap("resumeButton");
      game.Frames(30);
      EXPECT_FALSE(game.Running());
    }
  }
}

TEST(HudPresses, ADragHighOnTheScreenStartsAndSteers) {
  Game game;
  const Rect pause = UiLayout::ScreenRect(*GameObject::Find("pauseButton")->GetComponent<RectTransform>());
  // Just below the top bar, far above where the stick used to reach.
  const Vector2 start{540, pause.y + pause.height + 260};
  game.Press(start, true, false);
  EXPECT_TRUE(game.Running());
  auto* stick = FindObjectOfType<Joystick>();
  ASSERT_NE(stick, nullptr);
  EXPECT_TRUE(stick->Dragging());
  // Still held, 200 pixels to the right of where the press began, so the stick has to read clearly
  // to the right.
  game.Press(start + Vector2{200, 0}, false, false);
  EXPECT_GT(stick->Horizontal(), 0.5f);
  game.Press(start + Vector2{200, 0}, false, true);
}

TEST(PauseSwitches, SoundAndVibrationFlipFromThePausePanel) {
  Game game;
  game.Tap("pauseButton");
  // Twenty frames are a third of a second. Tap reads a button's position when it is called, so the
  // panel should be at rest by then.
  game.Frames(20);  // the panel slides in on real time
  AudioSource* theme = nullptr;
  for (Sound& sound : AudioManager::Instance().sounds)
    if (sound.name == "Theme") theme = sound.source.Get();
  ASSERT_NE(theme, nullptr);
  const float volume = theme->volume;
  // If the theme were silent from the start, the check for zero volume below would prove nothing.
  ASSERT_GT(volume, 0);

  game.Tap("soundButton");
  EXPECT_FALSE(GameSettings::SoundOn());
  EXPECT_EQ(theme->volume, 0);
  EXPECT_EQ(GameObject::Find("soundIcon")->GetComponent<Image>()->shape, "speakerOff");
  EXPECT_EQ(GameObject::Find("soundLabel")->GetComponent<Text>()->text, "SOUND OFF");
  game.Tap("soundButton");
  EXPECT_TRUE(GameSettings::SoundOn());
  // Switching the sound back on has to restore the exact earlier volume, not just some audible
  // one.
  EXPECT_EQ(theme->volume, volume);

  game.Tap("hapticsButton");
  EXPECT_FALSE(GameSettings::HapticsOn());
  EXPECT_FALSE(Haptics::Enabled());
  EXPECT_EQ(GameObject::Find("hapticsIcon")->GetComponent<Image>()->shape, "vibrateOff");
  game.Tap("hapticsButton");
  EXPECT_TRUE(Haptics::Enabled());
  EXPECT_FALSE(FindObjectOfType<HeadSnakeMovement>()->IsRunning());
}

}  // namespace

#include "level/Gate.h"
#include "level/GateKey.h"
#include "persistence/PrefsWrapper.h"
#include "platform/render/Render.h"
#include "snake/Snake.h"
#include "ui/LevelHelpers.h"

namespace {

/// The object of that name, shown or not.
GameObject* Named(const char* name) {
  // Only objects with a RectTransform are searched, and the first match is returned, or null if
  // there is none.
  for (RectTransform* rect : FindObjectsOfType<RectTransform>(true))
    if (rect->gameObject.name == name) return &rect->gameObject;
  return nullptr;
}

TEST(Guides, TheSteerHintShowsOnTheFirstLevelUntilTheFirstTouch) {
  for (int level : {1, 2}) {
    SCOPED_TRACE(level);
    EngineConfig config = StrictEngineConfig();
    Engine engine(config);
    // Set before Main is loaded, so that the scene starts on this level.
    PrefsWrapper::SetLevel(level);
    engine.SetScreenSize(1080, 1920);
    engine.LoadSceneNow("Main");
    for (int i = 0; i < 10; ++i) engine.Frame(1.0f / 60.0f);
    GameObject* hint = Named("SteerHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->ActiveSelf(), level == 1);
    // The hand swings while it waits.
    RectTransform& hand = *Named("SteerHintHand")->GetComponent<RectTransform>();
    const float x0 = hand.anchoredPosition.x;
    for (int i = 0; i < 20; ++i) engine.Frame(1.0f / 60.0f);
    // The swing is required only where the hint is shown. The distance is taken without its sign,
    // since the hand may be on either side of where it was.
    if (level == 1) {
      EXPECT_GT(std::abs(hand.anchoredPosition.x - x0), 20.0f);
    }
    FrameInput down;
    down.pointerWentDown = down.pointerHeld = true;
    down.pointerPosition = {540, 1400};
    engine.Frame(1.0f / 60.0f, down);
    // This frame has no pointer input: the hint must stay hidden after the touch is gone. On level
    // 2 it was hidden all along.
    engine.Frame(1.0f / 60.0f);
    EXPECT_FALSE(hint->ActiveSelf());
  }
}

TEST(Guides, AnArrowAtTheEdgePointsAtTheKeyOutOfViewThenHidesWhenItIsInView) {
  Game game;
  GameObject* arrow = Named("OffscreenArrow");
  ASSERT_NE(arrow, nullptr);
  EXPECT_FALSE(arrow->ActiveSelf()) << "no key shown yet";
  Gate* gate = FindObjectOfType<Gate>();
  ASSERT_NE(gate, nullptr);
  gate->SetKeyActive(true);
  // This lookup does not ask for hidden objects, so the gate has to show its key first.
  GateKey* key = FindObjectOfType<GateKey>();
  ASSERT_NE(key, nullptr);
  const Camera& camera = *Camera::Main();
  // Far to the right of the view: the arrow waits at the right edge and points right.
  key->transform.SetPosition(camera.transform.Position() + camera.transform.Right() * 60.0f +
                             camera.transform.Forward() * 20.0f);
  // Sixty units to the side and twenty ahead put the key about 72 degrees off the camera's forward
  // direction, in front of the camera but out of view.
  game.Frames(2);
  ASSERT_TRUE(arrow->ActiveSelf());
  const Rect at = UiLayout::ScreenRect(*arrow->GetComponent<RectTransform>());
  // The arrow's centre has to lie beyond x = 810, in the right quarter of the screen.
  EXPECT_GT(at.x + at.width / 2, 1080 * 0.75f);
  float turn = arrow->transform.LocalEulerAngles().z;
  // Angles above 180 are brought to their negative equal, so a slight turn the other way passes:
  // 350 becomes -10, which is within 45 of pointing right.
  if (turn > 180) turn -= 360;
  EXPECT_LT(std::abs(turn), 45.0f);
  // In the middle of the view: no arrow.
  key->transform.SetPosition(camera.transform.Position() + camera.transform.Forward() * 15.0f);
  game.Frames(2);
  EXPECT_FALSE(arrow->ActiveSelf());
}

TEST(Guides, TheProgressBarFollowsTheHeadTowardsTheEnd) {
  Game game;
  Slider& bar = *GameObject::Find("Progressbar")->GetComponent<Slider>();
  EXPECT_EQ(bar.value, 0);
  Snake* snake = FindObjectOfType<Snake>();
  Gate* gate = FindObjectOfType<Gate>();
  ASSERT_TRUE(snake && gate);
  const Vector3 start = snake->transform.Position();
  // Halfway to the gate (this level's end while no road is known), or along the road.
  LevelProgress* progress = FindObjectOfType<LevelProgress>();
  ASSERT_NE(progress, nullptr);
  // Only z changes, so the head moves 12 units straight ahead.
  snake->transform.SetPosition({start.x, start.y, start.z + 12});
  // Ninety frames are 1.5 s. The bar moves gradually to the value last sent, so comparing the two
  // sooner could catch it on its way.
  game.Frames(90);
  EXPECT_GT(progress->Sent(), 0.05f);
  EXPECT_NEAR(bar.value, progress->Sent(), 1e-3f) << "the bar's own animation has run";
}

}  // namespace
