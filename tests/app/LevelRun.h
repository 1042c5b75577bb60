// The real main scene with one level scene pinned, as the level check plays it: for tests
// that let the autopilot play a shipped level and watch what the player would see.
#pragma once

#include "flow/FlowKit.h"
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
      if (auto* selection = o->GetComponent<LevelSystem>()) selection->PlayOnly(scene);
  });
}

/// The first object of that name in the loaded scenes (active or not), or nullptr.
using flowkit::FindAny;
inline GameObject* Find(const std::string& name) { return FindAny(name); }

}  // namespace levelrun
