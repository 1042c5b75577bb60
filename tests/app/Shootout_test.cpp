// The shoot-out's read-out on a shipped level with the autopilot: a health bar over every
// robber still standing that follows its hit points, how far it still has to run, and the
// damage of each hit rising beside it; read-outs of robbers that bunch stay apart.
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

#include <algorithm>
#include <set>
#include <string>
#include <vector>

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

bool Overlap(const Rect& a, const Rect& b) {
  return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.x < b.x + b.width && b.x < a.x + a.width &&
         a.y < b.y + b.height && b.y < a.y + a.height;
}

bool IsRunLine(const std::string& text) {
  const std::string tail = " m to go";
  return text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Level 15 sends four bosses out of one bank door together: with a bar and a run line each
// where each robber stands, their read-outs lay over one another. What is drawn must keep
// every bar and every run line apart, show the run of the robber nearest to the snake, and
// keep each bar over its own robber's hit points, at a phone's shape and a tall phone's.
TEST(ShootoutReadout, ReadoutsOfBunchedRobbersNeverOverlapOnTheScreen) {
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{540, 960}, Size{1080, 2400}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    Engine engine(StrictEngineConfig(2));
    engine.SetRenderListWanted(true);
    engine.SetScreenSize(size.width, size.height);
    levelrun::Enter(engine, "Level15", 15);
    Autopilot bot(3);
    int framesWithFour = 0, framesWithRobbers = 0, overlaps = 0;
    for (long long f = 0; f < 60 * 120; ++f) {
      const FrameOutput& out = engine.Frame(1.0f / 60.0f, bot.Next(f, FrameInput{}));
      const auto robbers = FindObjectsOfType<Robber>();
      if (robbers.empty()) {
        if (framesWithRobbers > 0) break;
        continue;
      }
      ++framesWithRobbers;
      framesWithFour += robbers.size() == 4;
      const RobberBars& bars = *FindObjectOfType<RobberBars>();
      // Every bar as laid out on the screen, and every run line as the frame draws it.
      std::vector<Rect> drawn;
      float nearest = 1e30f;
      for (std::size_t i = 0; i < robbers.size(); ++i) {
        const RectTransform& bar = *bars.Bars()[i];
        ASSERT_TRUE(bar.gameObject.ActiveInHierarchy()) << "frame " << f;
        EXPECT_FLOAT_EQ(bar.GetComponent<Slider>()->value, robbers[i]->Hp() / robbers[i]->MaxHp()) << "frame " << f;
        drawn.push_back(UiLayout::ScreenRect(bar));
        nearest = std::min(nearest, robbers[i]->RunLeft() * robbers[i]->RunLength());
      }
      std::vector<std::string> runLines;
      for (const CanvasItem& item : out.render.canvas)
        if (item.isText && IsRunLine(item.text.text)) {
          drawn.push_back(item.text.rect);
          runLines.push_back(item.text.text);
        }
      ASSERT_FALSE(runLines.empty()) << "frame " << f;
      EXPECT_NE(std::find(runLines.begin(), runLines.end(), RobberBars::RunLine(nearest)), runLines.end())
          << "frame " << f;
      for (std::size_t a = 0; a < drawn.size(); ++a)
        for (std::size_t b = a + 1; b < drawn.size(); ++b)
          if (Overlap(drawn[a], drawn[b]) && ++overlaps <= 3)
            ADD_FAILURE() << "frame " << f << ": read-outs " << a << " and " << b << " overlap";
    }
    EXPECT_EQ(overlaps, 0);
    // The fixture bunches: four robbers stand together for most of the shoot-out.
    EXPECT_GT(framesWithFour, 30);
  }
}

// Read-outs that would touch join one row in their robbers' order across the screen, above
// the highest, narrowed only to fit the canvas, with the nearest robber's run line alone.
TEST(ShootoutReadout, BunchedReadoutsShareOneRowInTheRobbersOrder) {
  using W = RobberBars::Wanted;
  struct Case {
    const char* what;
    float halfWidth;
    std::vector<W> wanted;
    std::vector<RobberBars::Placed> placed;
  };
  const std::vector<Case> cases = {
      {"apart: each where its robber is", 520, {W{{-300, 100}, 9}, W{{300, -200}, 4}},
       {{{-300, 100}, 200, true}, {{300, -200}, 200, true}}},
      {"four bunched: one row around their middle, at the highest, nearest's run",
       520,
       {W{{30, 100}, 6}, W{{-30, 110}, 5}, W{{10, 90}, 3}, W{{-10, 100}, 7}},
       {{{324, 110}, 200, false}, {{-324, 110}, 200, false}, {{108, 110}, 200, true}, {{-108, 110}, 200, false}}},
      {"a row at the edge stays inside the canvas", 520, {W{{500, 0}, 2}, W{{510, 0}, 8}},
       {{{204, 0}, 200, true}, {{420, 0}, 200, false}}},
      {"a row too wide is narrowed", 200, {W{{0, 0}, 4}, W{{1, 0}, 4}, W{{2, 0}, 1}, W{{3, 0}, 4}},
       {{{-156, 0}, 88, false}, {{-52, 0}, 88, false}, {{52, 0}, 88, true}, {{156, 0}, 88, false}}},
      {"the run line alone makes them touch", 520, {W{{-130, 0}, 5}, W{{130, 0}, 6}},
       {{{-108, 0}, 200, true}, {{108, 0}, 200, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RobberBars::Shape shape;
    shape.half = {c.halfWidth, 940};
    std::vector<RobberBars::Placed> placed;
    std::vector<int> group;
    RobberBars::Layout(c.wanted, shape, placed, group);
    ASSERT_EQ(placed.size(), c.placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
      EXPECT_FLOAT_EQ(placed[i].at.x, c.placed[i].at.x) << i;
      EXPECT_FLOAT_EQ(placed[i].at.y, c.placed[i].at.y) << i;
      EXPECT_FLOAT_EQ(placed[i].width, c.placed[i].width) << i;
      EXPECT_EQ(placed[i].runShown, c.placed[i].runShown) << i;
    }
  }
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
