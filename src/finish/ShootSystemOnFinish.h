// The snake's gun at the finish, on the snake's root object. Idle until the finish hands it
// the head and starts it; then every tap fires a coin at the robber nearest to the snake,
// at the price of one unit of the head's digit. The last robber down wins the level.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Routine.h"

#include <vector>

class GameObject;
class SnakePartEntity;

class ShootSystemOnFinish : public Component {
 public:
  /// Arms the system: from the next frame taps fire (after the shot pause).
  void StartWork() { _interactable = true; }
  /// The head part, whose digit pays for the shots.
  void SetupMainHeadEntity(SnakePartEntity& part);
  void AddTarget(GameObject& target);
  /// Removes the first occurrence of `target`, if any.
  void RemoveTarget(GameObject& target);
  /// One coin at the nearest target; nothing without targets.
  void ShotToNearestTarget();
  /// Starts the Win routine when no target is left and the level has not ended yet.
  void CheckForWin();
  /// Waits 1.5 s of scaled time, then wins the level.
  Routine Win();

  bool Interactable() const { return _interactable; }
  const std::vector<Ref<GameObject>>& Targets() const { return _targets; }
  Ref<GameObject> NearestTarget() const { return _nearestTarget; }
  float ShotTimer() const { return _shotTimer; }
  /// Shots fired since the shoot-out began.
  int ShotsFired() const { return _shotsFired; }

  void Update() override;
  void Fields(FieldVisitor& v) override;

 private:
  /// The head is still in play: a snake caught by a robber has its chain hidden.
  bool HeadInPlay() const;

  Prefab _projectile;                    // set in the level; carries Projectile and a Rigidbody
  bool _interactable = false;
  std::vector<Ref<GameObject>> _targets; // the robbers still standing
  float _pauseBetweenShots = 0.1f;       // seconds
  float _shotTimer = 0;                  // seconds since the last shot
  int _shotsFired = 0;
  Ref<GameObject> _nearestTarget;        // aimed at by the last shot
  Ref<SnakePartEntity> _mainPart;
};
