/*
 * Moves a robber along a tweened run and settles its two possible ends. Coins arrive as collisions
 * and feed TakeDamage, which at zero hit points turns the robber into a body and asks the shooting
 * system whether the level is won. A collision with an object carrying Death leads instead to the
 * catch, which hands the camera over and starts the failing routine. Awake must come before
 * RunToTarget, because the run is appended to the sequence made there.
 */
#include "finish/Robber.h"

#include "finish/AnimatorController.h"
#include "finish/Projectile.h"
#include "finish/RobberDeath.h"
#include "finish/ShootSystemOnFinish.h"
#include "flow/SDKwarapper.h"
#include "movement/CameraController.h"
#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/motion/Physics.h"
#include "platform/core/Fields.h"
#include "platform/services/Services.h"
#include "snake/Death.h"
#include "snake/Snake.h"
#include "snake/SnakePartEntity.h"
#include "util/GameEvents.h"
#include "flow/GameSounds.h"

#include <algorithm>

void Robber::Fields(FieldVisitor& v) {
  v("_hp", _hp);
  v("_damageVfx", _damageVfx);
  v("_onPlayerDeathCameraTransform", _onPlayerDeathCameraTransform);
  v("_cash", _cash);
  v("_shootingSystem", _shootingSystem);
}

void Robber::Awake() {
  _death = Ref<RobberDeath>(GetComponent<RobberDeath>());
  _mySequence = Tweens::Sequence();
  // The sequence goes with the robber; a body left lying has already killed it.
  _mySequence.SetTarget(gameObject);
  SetActiveCash(false);
  _maxHp = _hp;
}

// Measures the straight line left against the whole line: a run of 20 units with 5 to go gives
// 0.25. A run shorter than 1e-4 returns 0, which avoids a division by zero and covers a robber
// that was never sent running.
float Robber::RunLeft() const {
  const float whole = glm::length(_runTo - _runFrom);
  if (whole < 1e-4f) return 0;
  return std::clamp(glm::length(_runTo - transform.Position()) / whole, 0.0f, 1.0f);
}

void Robber::RunToTarget(Vector3 target, float time) {
  Transform& self = transform;
  _runFrom = self.Position();
  _runTo = target;
  _mySequence.Append(Tweens::Move(self, target, time).OnUpdate([&self, target] {
    const Vector3 ahead = target - self.Position();
    // On the spot itself there is no direction left to face.
    if (glm::dot(ahead, ahead) > 1e-8f) self.LookAt(target);
  }));
}

void Robber::SetActiveCash(bool active) {
  for (const Ref<GameObject>& cash : _cash) cash->SetActive(active);
}

void Robber::TakeDamage(float amount) {
  GameObject& vfx = Instantiate(_damageVfx, transform.Position() + Vector3{0, 0.5f, 0}, Random::RotationUniform());
  Destroy(vfx, 2.0f);
  const float before = _hp;
  _hp -= amount;
  // The reported damage is capped at what was left: a 99999 shot at 10 hit points reports 10, and
  // a hit on a robber already at or below zero reports 0.
  GameEvent<game_events::RobberHit>::Raise(
      {std::min(amount, std::max(before, 0.0f)), transform.Position() + Vector3{0, 2.4f, 0}, _hp <= 0});
  GameSounds::Play(_hp <= 0 ? "RobberDown" : "RobberHit");
  if (_hp <= 0) {
    _death->Death();
    // The target must leave the list before CheckForWin, which starts the win only when the list
    // is empty.
    _shootingSystem->RemoveTarget(gameObject);
    _shootingSystem->CheckForWin();
    _mySequence.Kill(false);
  }
}

void Robber::OnCollisionEnter(const Collision& collision) {
  GameObject& other = collision.gameObject;
  if (auto* projectile = other.GetComponent<Projectile>()) {
    TakeDamage(projectile->Damage());
    Destroy(other);
  }
  if (other.GetComponent<Death>()) CatchSnake(other);
}

void Robber::CatchSnake(GameObject& snakeRoot) {
  // The snake and its camera rig are checked before anything changes, so a badly set up object
  // throws without leaving a half-finished catch.
  Snake* snake = snakeRoot.GetComponent<Snake>();
  if (!snake) throw MissingReferenceError(snakeRoot.Describe() + ": the caught object carries Death but no Snake");
  Transform& camera = *snake->GetCameraTransform();
  auto* rig = camera.gameObject.GetComponent<CameraController>();
  if (!rig) throw MissingReferenceError(camera.gameObject.Describe() + ": the snake's camera has no CameraController");
  rig->OnDeathByRobber(_onPlayerDeathCameraTransform);
  Death& death = *snakeRoot.GetComponent<Death>();
  GameEvent<game_events::KilledBy>::Raise({0, snake->GetMainPart().PartDigit()});
  // The routine is started on the snake's Death component, not on this robber.
  death.StartRoutine(death.DeathFailCour(2.5f));
  SDKwarapper::DesignEventVexo("DeathByThief", static_cast<float>(PrefsWrapper::Level()));
  if (auto* animator = GetComponent<AnimatorController>()) animator->Play(Animations::Dance);
  SetActiveCash(true);
  // Felled robbers have lost this component, so their bodies are not found here and stay.
  for (Robber* robber : FindObjectsOfType<Robber>(true))
    if (robber != this) Destroy(robber->gameObject);
}
