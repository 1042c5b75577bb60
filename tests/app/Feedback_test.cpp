// What a level sounds like where it used to be silent, read from the audio commands each
// frame hands the platform: a chime as the level comes into play, a ting and a "+1" flying
// to the counter for every diamond, a shimmer as the road takes the tail, the finish's
// swoosh on arrival, a click on every button; and a cleared level's confetti is gone when
// the next one loads.
#include "TestEngine.h"
#include "app/LevelRun.h"
#include "bot/Autopilot.h"
#include "persistence/PrefsWrapper.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FrameOutput.h"
#include "platform/render/Render.h"
#include "platform/services/Audio.h"
#include "platform/ui/UI.h"
#include "platform/base/Random.h"
#include "ui/GameFeedback.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"
#include "ui/UIeffects.h"
#include "ui/WinMenu.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using levelrun::Find;

struct Heard {
  std::map<std::string, int> starts;           // clip name -> voices started
  std::map<std::string, long long> firstFrame;  // clip name -> the frame it first started
  void Take(const FrameOutput& out, long long frame) {
    for (const AudioCommand& c : out.audio)
      if (c.kind == AudioCommand::Kind::Start && c.clip) {
        ++starts[c.clip->name];
        firstFrame.emplace(c.clip->name, frame);
      }
  }
};

TEST(LevelFeedback, EveryMomentOfALevelIsHeard) {
  Engine engine(StrictEngineConfig(1));
  engine.SetScreenSize(1080, 1920);
  levelrun::Enter(engine, "Level1", 1);
  Autopilot bot(2);
  Heard heard;
  int flying = 0, flownMost = 0;
  float faintest = 1;  // the lowest opacity a flying +1 was seen at
  // Where each flying +1 was last seen: it ends in the counter's icon, not on its number.
  std::map<const GameObject*, Vector2> lastSeen, seenNow;
  int landedInIcon = 0, landedElsewhere = 0;
  for (long long f = 0; f < 60 * 60; ++f) {
    heard.Take(engine.Frame(1.0f / 60.0f, bot.Next(f, FrameInput{})), f);
    flying = 0;
    for (Text* text : FindObjectsOfType<Text>())
      if (text->gameObject.name == "DiamondFly(Clone)" && text->gameObject.ActiveInHierarchy()) {
        ++flying;
        faintest = std::min(faintest, text->color.a);
        const Rect r = UiLayout::ScreenRect(*text->gameObject.GetComponent<RectTransform>());
        seenNow[&text->gameObject] = {r.x + r.width / 2, r.y + r.height / 2};
      }
    GameObject* icon = nullptr;  // the HUD counter's (the win panel has one of its own)
    if (GameObject* counter = levelrun::Find("DiamondCounter"))
      for (Transform* child : counter->transform.Children())
        if (child->gameObject.name == "DiamondIcon") icon = &child->gameObject;
    if (icon)
      for (const auto& [clone, centre] : lastSeen)
        if (!seenNow.contains(clone)) {
          const Rect box = UiLayout::ScreenRect(*icon->GetComponent<RectTransform>());
          (box.Contains(centre) ? landedInIcon : landedElsewhere)++;
        }
    lastSeen.swap(seenNow);
    seenNow.clear();
    flownMost = std::max(flownMost, flying);
    if (UIcontroller::InstanceOrNull() && UIcontroller::Instance().WinMenu().IsOpened()) break;
  }
  ASSERT_TRUE(UIcontroller::Instance().WinMenu().IsOpened()) << "the autopilot won level 1";
  EXPECT_EQ(heard.starts["SfxLevelStart"], 1);
  EXPECT_LT(heard.firstFrame["SfxLevelStart"], 10) << "as the level comes in";
  const int diamonds = PrefsWrapper::Diamonds();
  EXPECT_GT(diamonds, 0);
  EXPECT_EQ(heard.starts["SfxDiamond"], diamonds) << "one ting a diamond";
  EXPECT_GE(flownMost, 1) << "a +1 on its way to the counter";
  EXPECT_LT(faintest, 0.1f) << "it fades out as it reaches the counter, not lying on its number";
  EXPECT_GT(landedInIcon, 3);
  EXPECT_EQ(landedElsewhere, 0) << "every +1 ends in the counter's icon";
  EXPECT_EQ(heard.starts["SfxTailTaken"], 1);
  EXPECT_EQ(heard.firstFrame["SfxTailTaken"], heard.firstFrame["SfxRoadEnter"]) << "as the road takes it";
  EXPECT_EQ(heard.starts["SfxFinish"], 1);
  EXPECT_LT(heard.firstFrame["SfxFinish"], heard.firstFrame["SfxShot"]) << "on arrival, before the first shot";
  EXPECT_EQ(flying, 0) << "every +1 has arrived by the win";
}

TEST(LevelFeedback, EveryButtonClicks) {
  struct Case {
    const char* scene;
    const char* button;
  };
  for (const Case c : {Case{"StartMenuScene", "decreaseButton"}, Case{"Main", "pauseButton"},
                       Case{"Main", "restartButton"}}) {
    SCOPED_TRACE(c.button);
    Engine engine(StrictEngineConfig(1));
    engine.SetScreenSize(1080, 1920);
    engine.LoadSceneNow(c.scene);
    for (int i = 0; i < 5; ++i) engine.Frame(1.0f / 60.0f);
    Find(c.button)->GetComponent<Button>()->Click();
    Heard heard;
    heard.Take(engine.Frame(1.0f / 60.0f), 0);
    EXPECT_EQ(heard.starts["SfxButton"], 1);
  }
}

TEST(LevelFeedback, TheNextLevelOpensWithoutTheLastOnesConfetti) {
  Engine engine(StrictEngineConfig(1));
  engine.SetScreenSize(1080, 1920);
  levelrun::Enter(engine, "Level1", 1);
  for (int i = 0; i < 10; ++i) engine.Frame(1.0f / 60.0f);
  FrameInput win;
  win.keysDown.set(static_cast<int>(Key::W));
  win.keysHeld.set(static_cast<int>(Key::W));
  engine.Frame(1.0f / 60.0f, win);
  engine.Frame(1.0f / 60.0f);
  auto inFlight = [] {
    std::size_t n = 0;
    for (ParticleSystem* p : FindObjectOfType<UIeffects>()->gameObject.GetComponentsInChildren<ParticleSystem>(true))
      n += p->Particles().size();
    return n;
  };
  ASSERT_GT(inFlight(), 0u) << "the win's confetti flies";
  Find("nextButton")->GetComponent<Button>()->Click();  // at once, as a quick thumb does
  engine.Frame(1.0f / 60.0f);
  EXPECT_EQ(inFlight(), 0u);
}

}  // namespace

namespace {

// Sparks only show: a burst, however many particles it throws, leaves the shared
// generator where it stood, so the food of the levels after it falls as it would have.
TEST(LevelFeedback, ABurstLeavesPlaysDrawsAsTheyWere) {
  for (const char* effect : {"AppendVfx", "GrowUpVfx"}) {
    SCOPED_TRACE(effect);
    Engine engine(StrictEngineConfig(1));
    engine.LoadSceneNow("Main");
    Random::InitState(99);
    const float without = Random::Value();
    Random::InitState(99);
    GameFeedback::Burst(effect, {0, 1, 0});
    EXPECT_GT(FindObjectsOfType<ParticleSystem>().size(), 0u);
    EXPECT_EQ(Random::Value(), without);
    {
      RandomAside aside;
      Random::Range(0, 100);
      Random::Value();
    }
    Random::InitState(99);
    Random::Value();
    const float second = Random::Value();
    Random::InitState(99);
    Random::Value();
    { RandomAside aside; Random::Value(); }
    EXPECT_EQ(Random::Value(), second);
  }
}

}  // namespace
