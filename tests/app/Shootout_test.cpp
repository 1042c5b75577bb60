// The shoot-out's read-out on a shipped level with the autopilot: a health bar over every
// robber still standing that follows its hit points, how far it still has to run, and the
// damage of each hit rising beside it.
#include "TestEngine.h"
#include "app/LevelRun.h"
#include "bot/Autopilot.h"
#include "finish/Robber.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FrameOutput.h"
#include "platform/render/RenderList.h"
#include "platform/ui/UI.h"
#include "ui/RobberBars.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(ShootoutReadout, EveryRobberCarriesItsHealthAndItsRunAndEveryHitShowsItsDamage) {
  Engine engine(StrictEngineConfig(2));
  engine.SetScreenSize(1080, 1920);
  levelrun::Enter(engine, "Level2", 2);
  Autopilot bot(3);
  int framesWithRobbers = 0;
  std::set<std::string> floated;
  for (long long f = 0; f < 60 * 90; ++f) {
    engine.Frame(1.0f / 60.0f, bot.Next(f, FrameInput{}));
    for (Text* text : FindObjectsOfType<Text>())
      if (!text->text.empty() && text->text[0] == '-') floated.insert(text->text);
    const auto robbers = FindObjectsOfType<Robber>();
    if (robbers.empty()) {
      if (framesWithRobbers > 0) break;
      continue;
    }
    ++framesWithRobbers;
    const RobberBars& bars = *FindObjectOfType<RobberBars>();
    int shown = 0;
    for (const Ref<RectTransform>& bar : bars.Bars()) shown += bar && bar->gameObject.ActiveInHierarchy();
    ASSERT_EQ(shown, static_cast<int>(robbers.size())) << "frame " << f;
    for (std::size_t i = 0; i < robbers.size(); ++i) {
      const Robber& robber = *robbers[i];
      const RectTransform& bar = *bars.Bars()[i];
      EXPECT_FLOAT_EQ(bar.GetComponent<Slider>()->value, robber.Hp() / robber.MaxHp()) << "frame " << f;
      EXPECT_EQ(bar.gameObject.GetComponentInChildren<Text>()->text,
                RobberBars::RunLine(robber.RunLeft() * robber.RunLength()));
    }
  }
  EXPECT_GT(framesWithRobbers, 30);
  // Level 2's robbers come out with 11.5 points and the head is far above 5, so every coin
  // takes 2, the felling one the 1.5 left (shown rounded: 2).
  EXPECT_EQ(floated, std::set<std::string>{"-2"});
  // Level 2: two robbers, both down in the end.
  EXPECT_TRUE(FindObjectsOfType<Robber>().empty());
}

// The robbers come out of a bank, and its sign says so: a world label "BANK" is drawn in
// the shoot-out's view.
TEST(ShootoutReadout, TheBanksSignReadsBank) {
  Engine engine(StrictEngineConfig(2));
  engine.SetRenderListWanted(true);
  engine.SetScreenSize(540, 960);
  levelrun::Enter(engine, "Level1", 1);
  Autopilot bot(3);
  bool robbers = false, signed_ = false;
  for (long long f = 0; f < 60 * 90 && !robbers; ++f) {
    const FrameOutput& out = engine.Frame(1.0f / 60.0f, bot.Next(f, FrameInput{}));
    robbers = !FindObjectsOfType<Robber>().empty();
    if (robbers)
      for (const WorldLabel& label : out.render.labels) signed_ = signed_ || label.text == "BANK";
  }
  ASSERT_TRUE(robbers);
  EXPECT_TRUE(signed_);
}

TEST(ShootoutReadout, TheRunReadsInWholeMetresStillToGo) {
  struct Case {
    float metres;
    const char* line;
  };
  for (const Case c : {Case{12.0f, "12 m to go"}, Case{11.2f, "12 m to go"}, Case{0.4f, "1 m to go"}, Case{0, "0 m to go"},
                       Case{-3, "0 m to go"}})
    EXPECT_EQ(RobberBars::RunLine(c.metres), c.line);
}

}  // namespace
