// A long session stays flat: 1,000 levels of scripted play (wins, fails, restarts, trips
// through the menus) through the real start menu and main scene, and what the engine
// holds at each level start does not grow. It counts objects, not time.
#include "bot/SoakScript.h"

#include "platform/core/GameObject.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

TEST(Soak, EveryLevelStartsWithWhatItsFirstStartHeld) {
  EngineConfig config;
  config.inMemoryServices = true;
  config.echoLogToStderr = false;
  config.seed = 3;
  config.seedGiven = true;
  Engine engine(config);
  engine.LoadSceneNow("StartMenuScene");

  constexpr long long kLevels = 1000;
  SoakScript script;
  // Levels differ in what they hold, so each level scene is compared with its own first
  // start; the trips to the start menu (which take the main scene down) come only every
  // tenth level, so anything a level or a panel leaves behind shows in between.
  std::map<std::string, Engine::Census> first;
  // Routines waiting at a level start depend on how it was reached (a next level sends its
  // start event from a routine, a restart does not): their count is held to the most seen
  // in the first 50 levels rather than to one level's first start.
  std::size_t routines = 0;
  int compared = 0;
  for (long long frame = 0; script.Rounds() < kLevels; ++frame) {
    engine.Frame(1.0f / 60.0f, script.Next(frame));
    ASSERT_EQ(script.Stuck(), "") << "after " << script.Rounds() << " levels";
    if (!script.RoundJustStarted()) continue;
    const Engine::Census c = engine.TakeCensus();
    if (script.Rounds() <= 50) routines = std::max(routines, c.routines);
    ASSERT_LE(c.routines, std::max<std::size_t>(routines, 1)) << "after " << script.Rounds() << " levels";
    auto [it, isFirst] = first.emplace(script.LevelScene(), c);
    if (isFirst) continue;
    ++compared;
    const Engine::Census& base = it->second;
    ASSERT_EQ(c.objects, base.objects) << script.LevelScene() << " after " << script.Rounds() << " levels";
    ASSERT_EQ(c.components, base.components) << script.LevelScene() << " after " << script.Rounds() << " levels";
    ASSERT_EQ(c.tweens, base.tweens) << script.LevelScene() << " after " << script.Rounds() << " levels";
  }
  EXPECT_EQ(engine.CallbackErrors(), 0) << engine.FirstCallbackError();
  EXPECT_GT(compared, 900);
  EXPECT_GE(first.size(), 2u) << "the script reached too few levels";
}
