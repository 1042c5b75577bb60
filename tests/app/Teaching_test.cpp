// The rules taught in play, on the shipped levels with the autopilot: what to eat before the
// first touch of level 1, the warning at the first bigger wallet that comes near on levels 1
// and 2 (once per install, kept with the progress), and the finish's words for the tap.
#include "TestEngine.h"
#include "app/LevelRun.h"
#include "bot/Autopilot.h"
#include "persistence/PrefsWrapper.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"
#include "snake/Snake.h"
#include "snake/SnakePartEntity.h"
#include "ui/LevelHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using levelrun::Find;

std::string TextOf(const char* name) {
  GameObject* o = Find(name);
  return o ? o->GetComponent<Text>()->text : "(no " + std::string(name) + ")";
}
bool Shown(const char* name) {
  GameObject* o = Find(name);
  return o && o->ActiveInHierarchy();
}

TEST(Teaching, LevelOneSaysWhatToEatUntilTheFirstTouch) {
  struct Case {
    int level;
    bool shown;
  };
  for (const Case c : {Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.level);
    Engine engine(StrictEngineConfig(1));
    engine.SetScreenSize(1080, 1920);
    levelrun::Enter(engine, "Level" + std::to_string(c.level), c.level);
    for (int i = 0; i < 10; ++i) engine.Frame(1.0f / 60.0f);
    EXPECT_EQ(Shown("SteerHintRule"), c.shown);
    EXPECT_EQ(TextOf("SteerHintRule"), "Eat numbers up to yours");
    FrameInput touch;
    touch.pointerWentDown = touch.pointerHeld = true;
    touch.pointerPosition = {540, 1500};
    engine.Frame(1.0f / 60.0f, touch);
    engine.Frame(1.0f / 60.0f);
    EXPECT_FALSE(Shown("SteerHintRule"));
  }
}

struct Warned {
  int frames = 0;           // frames the warning stood
  int digitOver = 0;        // the digit of the wallet it stood over, the head's then
  int headThen = 0;
  bool stored = false;      // the store held it once it showed
  std::string line;         // what it said
};

Warned PlayWatchingTheWarning(int level, bool warnedBefore, long long frames = 60 * 40) {
  Engine engine(StrictEngineConfig(3));
  engine.SetScreenSize(1080, 1920);
  if (warnedBefore) PrefsWrapper::SetBiggerWarningShown(true);
  levelrun::Enter(engine, "Level" + std::to_string(level), level);
  Autopilot bot(4);
  Warned w;
  for (long long f = 0; f < frames; ++f) {
    engine.Frame(1.0f / 60.0f, bot.Next(f, FrameInput{}));
    // A second into the run, one wallet of four times the head is put just ahead of it
    // (the autopilot steers clear of bigger ones, so it comes near and no nearer).
    if (f == 60) {
      Snake* snake = FindObjectOfType<Snake>();
      SnakePartEntity& head = snake->GetMainPart();
      for (SnakePartEntity* part : FindObjectsOfType<SnakePartEntity>()) {
        if (part->gameObject.LayerName() != "SnakeFood") continue;
        part->ChangeDigit(head.PartDigit() * 4);
        part->transform.SetPosition(head.transform.Position() + snake->transform.Forward() * 4.0f);
        break;
      }
    }
    if (!Shown("DangerWarning")) continue;
    if (w.frames++ == 0) {
      DangerWarning* warning = FindObjectOfType<DangerWarning>();
      if (GameObject* wallet = warning ? warning->Warned().Get() : nullptr) w.digitOver = wallet->GetComponent<SnakePartEntity>()->PartDigit();
      w.headThen = FindObjectOfType<Snake>()->GetMainPart().PartDigit();
      w.stored = Prefs::GetInt("BiggerWarningShown", 0) == 1;
      w.line = TextOf("DangerWarningText");
    }
  }
  return w;
}

TEST(Teaching, TheFirstBiggerWalletNearIsCalledDeadlyOncePerInstall) {
  struct Case {
    int level;
    bool warnedBefore;
    bool shows;
  };
  for (const Case c : {Case{1, false, true}, Case{2, false, true}, Case{3, false, false}, Case{1, true, false}}) {
    SCOPED_TRACE("level " + std::to_string(c.level) + (c.warnedBefore ? ", warned before" : ""));
    const Warned w = PlayWatchingTheWarning(c.level, c.warnedBefore);
    if (!c.shows) {
      EXPECT_EQ(w.frames, 0);
      continue;
    }
    // 2.6 s of real time, in one stretch.
    EXPECT_EQ(w.frames, 156);
    EXPECT_GT(w.digitOver, w.headThen);
    EXPECT_TRUE(w.stored);
    EXPECT_EQ(w.line, "Bigger numbers are deadly!");
  }
}

TEST(Teaching, TheFinishHandSaysTapAndAHeldFingerIsToldToLift) {
  Engine engine(StrictEngineConfig(1));
  engine.SetScreenSize(1080, 1920);
  levelrun::Enter(engine, "Level1", 1);
  for (int i = 0; i < 10; ++i) engine.Frame(1.0f / 60.0f);
  EXPECT_FALSE(Shown("TapHintText"));
  // The hand as the finish shows it.
  Find("TutorHand")->SetActive(true);
  engine.Frame(1.0f / 60.0f);
  EXPECT_TRUE(Shown("TapHintText"));
  EXPECT_EQ(TextOf("TapHintText"), "TAP TO SHOOT!");
  FrameInput held;
  held.pointerHeld = true;
  held.pointerPosition = {540, 1500};
  for (int i = 0; i < 29; ++i) engine.Frame(1.0f / 60.0f, held);
  EXPECT_EQ(TextOf("TapHintText"), "TAP TO SHOOT!") << "under half a second is still a tap";
  engine.Frame(1.0f / 60.0f, held);
  EXPECT_EQ(TextOf("TapHintText"), "Lift your finger and TAP!");
  FrameInput up;
  up.pointerWentUp = true;
  up.pointerPosition = {540, 1500};
  engine.Frame(1.0f / 60.0f, up);
  EXPECT_EQ(TextOf("TapHintText"), "TAP TO SHOOT!");
  Find("TutorHand")->SetActive(false);
  engine.Frame(1.0f / 60.0f);
  EXPECT_FALSE(Shown("TapHintText"));
}

}  // namespace
