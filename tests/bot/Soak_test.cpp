// A long session stays flat: 1,000 levels of scripted play (wins, fails, restarts, trips
// through the menus) through the real start menu and main scene, and what the engine
// holds at each level start does not grow. It counts objects, not time.
#include "bot/SoakScript.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>
#include <string>

namespace {

/// What the engine holds outside the level in play: the main scene, the objects kept
/// across loads. A level's own objects go with its scene (and differ from one start to
/// the next: food that falls too near the snake is dropped); what a level or a panel
/// leaves behind piles up here.
struct Outside {
  std::size_t objects = 0, components = 0, tweens = 0;
  bool operator==(const Outside&) const = default;
};

Outside OutsideTheLevel(const Engine& engine, const std::string& levelScene) {
  const Engine::Census all = engine.TakeCensus();
  Outside out{all.objects, all.components, all.tweens};
  Scene* level = SceneManager::GetSceneByName(levelScene);
  if (!level) return out;
  out.objects -= level->ObjectCount();
  std::vector<GameObject*> pending = level->RootObjects();
  while (!pending.empty()) {
    GameObject* o = pending.back();
    pending.pop_back();
    out.components -= o->Components().size();
    for (Transform* child : o->transform.Children()) pending.push_back(&child->gameObject);
  }
  return out;
}

}  // namespace

TEST(Soak, EveryLevelStartsWithWhatTheFirstStartHeld) {
  EngineConfig config;
  config.inMemoryServices = true;
  config.echoLogToStderr = false;
  config.seed = 3;
  config.seedGiven = true;
  Engine engine(config);
  engine.LoadSceneNow("StartMenuScene");

  constexpr long long kLevels = 1000;
  constexpr std::size_t kTransient = 3;
  SoakScript script;
  // The trips to the start menu (which take the main scene down) come only every tenth
  // level, so anything left behind shows in between.
  std::optional<Outside> first;
  // Routines waiting at a level start depend on how it was reached (a next level sends its
  // start event from a routine, a restart does not): held to the most seen in the first
  // 50 levels.
  std::size_t routines = 0;
  int compared = 0;
  for (long long frame = 0; script.Rounds() < kLevels; ++frame) {
    engine.Frame(1.0f / 60.0f, script.Next(frame));
    ASSERT_EQ(script.Stuck(), "") << "after " << script.Rounds() << " levels";
    if (!script.RoundJustStarted()) continue;
    const Outside now = OutsideTheLevel(engine, script.LevelScene());
    const std::size_t waiting = engine.TakeCensus().routines;
    if (script.Rounds() <= 50) routines = std::max(routines, waiting);
    ASSERT_LE(waiting, std::max<std::size_t>(routines, 1)) << "after " << script.Rounds() << " levels";
    if (!first) {
      first = now;
      continue;
    }
    ++compared;
    // A short-lived object (a floating +N, a praise popup) may still be up at a level
    // start; what piles up grows past that within the ten levels between menu trips.
    ASSERT_LE(now.objects, first->objects + kTransient) << "objects after " << script.Rounds() << " levels";
    ASSERT_LE(now.components, first->components + 4 * kTransient)
        << "components after " << script.Rounds() << " levels";
    ASSERT_LE(now.tweens, first->tweens + kTransient) << "tweens after " << script.Rounds() << " levels";
  }
  EXPECT_EQ(engine.CallbackErrors(), 0) << engine.FirstCallbackError();
  EXPECT_GT(compared, 900);
}
