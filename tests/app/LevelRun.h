// The real main scene with one level scene pinned, as the level check plays it: for tests
// that let the autopilot play a shipped level and watch what the player would see.
#pragma once

#include "flow/LevelSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"

#include <string>
#include <vector>

namespace levelrun {

/// Stores `level` as the level in play and loads "Main" so that its level selection plays
/// `scene` whatever the stored level's group would draw.
inline void Enter(Engine& engine, const std::string& scene, int level) {
  Prefs::SetInt("Level", level);
  Prefs::SetInt("MaxLevelReached", level);
  engine.LoadSceneNow("Main", LoadSceneMode::Single, [&](const std::vector<GameObject*>& made) {
    for (GameObject* o : made)
      if (auto* selection = o->GetComponent<LevelSystem>()) {
        LevelSystem::GroupItem only;
        only.lowerRange = -1000000;
        only.upperRange = 1000000;
        only.randomSelection = true;
        only.levels = {LevelSystem::LevelItem{scene, 1}};
        selection->groups = {only};
      }
  });
}

/// The first object of that name in the loaded scenes (active or not), or nullptr.
inline GameObject* Find(const std::string& name) {
  for (Scene* scene : SceneManager::LoadedScenes()) {
    std::vector<GameObject*> stack = scene->RootObjects();
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      if (o->name == name) return o;
      for (Transform* c : o->transform.Children()) stack.push_back(&c->gameObject);
    }
  }
  return nullptr;
}

}  // namespace levelrun
