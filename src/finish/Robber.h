// A robber at the finish: runs at the parked snake, loses hit points to the snake's coins
// and falls at zero; one that reaches the snake catches it, dances with the cash and the
// level fails.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/base/Math.h"
#include "platform/core/Transform.h"
#include "platform/motion/Tween.h"

#include <vector>

class GameObject;
class RobberDeath;
class ShootSystemOnFinish;

class Robber : public Component {
 public:
  /// Appends to the movement sequence a run to `target` (world) over `time` seconds,
  /// turning to face the target on every update.
  void RunToTarget(Vector3 target, float time);
  void SetShootingSystem(Ref<ShootSystemOnFinish> sys) { _shootingSystem = sys; }
  /// Shows or hides every cash prop, in list order.
  void SetActiveCash(bool active);
  /// Damage effect, then the hit points drop; at zero or below the robber dies, leaves the
  /// shooting system's targets and stops where it stands.
  void TakeDamage(float amount);

  float Hp() const { return _hp; }
  /// The hit points it came out with.
  float MaxHp() const { return _maxHp; }
  /// Sets the hit points it comes out with (the spawner's toughness for the level).
  void SetHp(float hp) { _hp = _maxHp = hp; }
  /// How much of its run is still ahead: 1 where it set out, 0 at the run's end (0 too
  /// when it has no run).
  float RunLeft() const;
  /// World units of its whole run.
  float RunLength() const { return glm::length(_runTo - _runFrom); }
  const Tween& MovementSequence() const { return _mySequence; }

  void Awake() override;
  void OnCollisionEnter(const Collision& collision) override;
  void Fields(FieldVisitor& v) override;

 private:
  /// The robber has reached the snake whose root carries `snakeRoot`'s Death.
  void CatchSnake(GameObject& snakeRoot);

  float _hp = 10;
  float _maxHp = 10;  // _hp as the robber came out
  Vector3 _runFrom{0, 0, 0}, _runTo{0, 0, 0};
  Prefab _damageVfx;                          // shown at every hit
  Ref<Transform> _onPlayerDeathCameraTransform;  // the camera's view point for a catch
  std::vector<Ref<GameObject>> _cash;         // hidden until the catch
  Ref<ShootSystemOnFinish> _shootingSystem;   // given by the spawner
  Ref<RobberDeath> _death;
  Tween _mySequence;
};
