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

struct Game {
  Game() : engine(testbed::StrictConfig()) {
    engine.SetScreenSize(1080, 2400);
    engine.LoadSceneNow("Main");
    Frames(6);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60.0f);
  }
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
  bool Running() {
    auto* movement = FindObjectOfType<HeadSnakeMovement>();
    return movement && movement->IsRunning();
  }
  Engine engine;
};

TEST(HudPresses, NoButtonStartsTheRun) {
  DebugMode::Set(true);  // the debug level buttons too
  for (const char* button : {"pauseButton", "restartButton", "LevelPill", "prevLevelButton", "nextLevelButton"}) {
    SCOPED_TRACE(button);
    Game game;
    const Vector2 at = game.Centre(button);
    game.Press(at, true, false);
    EXPECT_FALSE(game.Running());
    game.Press(at, false, false);
    game.Press(at, false, true);
    game.Frames(6);
    EXPECT_FALSE(game.Running());
    if (std::string(button) == "pauseButton") {
      // The press on Resume is the panel's too: the run waits for a touch of its own.
      game.Tap("resumeButton");
      game.Frames(30);
      EXPECT_FALSE(game.Running());
    }
  }
  DebugMode::Set(false);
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
  game.Press(start + Vector2{200, 0}, false, false);
  EXPECT_GT(stick->Horizontal(), 0.5f);
  game.Press(start + Vector2{200, 0}, false, true);
}

TEST(PauseSwitches, SoundAndVibrationFlipFromThePausePanel) {
  Game game;
  game.Tap("pauseButton");
  game.Frames(20);  // the panel slides in on real time
  AudioSource* theme = nullptr;
  for (Sound& sound : AudioManager::Instance().sounds)
    if (sound.name == "Theme") theme = sound.source.Get();
  ASSERT_NE(theme, nullptr);
  const float volume = theme->volume;
  ASSERT_GT(volume, 0);

  game.Tap("soundButton");
  EXPECT_FALSE(GameSettings::SoundOn());
  EXPECT_EQ(theme->volume, 0);
  EXPECT_EQ(GameObject::Find("soundIcon")->GetComponent<Image>()->shape, "speakerOff");
  EXPECT_EQ(GameObject::Find("soundLabel")->GetComponent<Text>()->text, "SOUND OFF");
  game.Tap("soundButton");
  EXPECT_TRUE(GameSettings::SoundOn());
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
