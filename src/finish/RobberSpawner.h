// Lets the robbers out at the finish: how many depends on the stored level, they stand
// 1.0 apart along world X from the spawner and all run to the same point.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Transform.h"

class ShootSystemOnFinish;

class RobberSpawner : public Component {
 public:
  /// Spawns the robbers, starts their runs and registers them as `shootSys`'s targets.
  void SpawnRobbers(ShootSystemOnFinish& shootSys);
  /// How many robbers the stored level gets: 1 at level 1, 2 at level 2, else 2 to 4.
  static int RobberCountForLevel(int level);

  void Fields(FieldVisitor& v) override;

 private:
  Prefab _robber;                     // carries Robber
  Ref<Transform> _robberRunToPoint;   // where every robber runs to
  Prefab _spawnVfx;                   // shown where each robber appears
};
