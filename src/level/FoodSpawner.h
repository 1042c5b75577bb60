// Fills the stage with food once, when the level loads: basic wallets from one template and
// special wallets whose digits follow from the head digit carried out of the last level
// (some edible, some deadly). Nothing is placed within 3 units of the snake, and no deadly
// wallet where it would close, with those placed before it, every way a head of the
// carried digit has from the snake to the key.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/base/Math.h"
#include "platform/core/Transform.h"

#include <vector>

class BoxCollider;
class SnakePartFactory;

class FoodSpawner : public Component {
 public:
  /// Places the basic food, then the special food.
  void PrepareAndSpawnFood();
  /// A spawn point drawn at random and used up.
  Vector3 GetRandomSpawnPos();
  /// Places one special wallet of `digit` from the factory, unless it lands too close to
  /// the snake (then it is dropped, not retried).
  void SpawnAndPrepareSpecialFood(int digit);

  int SpawnedBaseFood() const { return _spawnedBaseFood; }
  const std::vector<Vector3>& SpawnPoses() const { return _spawnPoses; }

  void Awake() override;
  void Fields(FieldVisitor& v) override;

 private:
  bool TakeSpawnPoint(Vector3& position);
  Vector3 SnakePosition() const;
  /// Would the deadly wallets placed so far and `wallet` leave a head of `headWidth`
  /// (world units across) a way from the snake to the key? True where the level has no
  /// stage bounds or no key to judge by.
  bool LeavesAWayToTheKey(const BoxCollider& wallet, float headWidth);

  Ref<Transform> _spawnPosesHelper;  // its direct children mark the spawn points
  Prefab _basicFood;
  int _basicFoodCount = 0;
  int _specialFoodEatingCount = 0;
  int _specialFoodFailCount = 0;
  Ref<SnakePartFactory> _factory;    // on the spawner's own object
  int _spawnedBaseFood = 0;
  std::vector<Vector3> _spawnPoses;  // world positions not used yet
  int _missedForLackOfPoints = 0;    // attempts that found no spawn point left
  std::vector<Ref<BoxCollider>> _deadly;  // deadly wallets placed this level
};
