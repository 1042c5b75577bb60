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
  /// The same with a level's own range past level 2: `fewest` to `most` (1 to kMostRobbers).
  static int RobberCountForLevel(int level, int fewest, int most);
  static constexpr int kMostRobbers = 4;  ///< the most that ever come out at once
  /// The hit points a robber of `templateHp` comes out with on `level`: `hpPerLevel` more
  /// for every level past the first up to `lastRampLevel`, so the shoot-out asks more taps
  /// as the heads grow; later levels bring tougher robbers of their own.
  float HpForLevel(float templateHp, int level) const;

  float hpPerLevel = 0;    ///< extra hit points per level past the first
  int lastRampLevel = 0;   ///< the last level that gets them
  /// Past level 2 the count is drawn from fewestRobbers to mostRobbers: a late level sets
  /// a narrower, higher range, so that its shoot-out asks the same steady work every time
  /// rather than a lucky two or a hopeless four.
  int fewestRobbers = 2;
  int mostRobbers = 4;

  /// The template every robber of this finish is a copy of.
  const Prefab& RobberTemplate() const { return _robber; }

  void Fields(FieldVisitor& v) override;

 private:
  Prefab _robber;                     // carries Robber
  Ref<Transform> _robberRunToPoint;   // where every robber runs to
  Prefab _spawnVfx;                   // shown where each robber appears
};
