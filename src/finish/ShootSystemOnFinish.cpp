// Aiming turns the whole root (and with it the head) towards the target's chest, 1.0
// above its feet, and the coins fly to the same point.
#include "finish/ShootSystemOnFinish.h"

#include "finish/Projectile.h"
#include "flow/GameMonitor.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/motion/Physics.h"
#include "platform/core/Fields.h"
#include "platform/services/Services.h"
#include "platform/core/Time.h"
#include "snake/SnakePartEntity.h"
#include "util/Utils.h"
#include "flow/GameSounds.h"
#include "platform/ui/UI.h"

#include <algorithm>

namespace {
constexpr Vector3 kAimRaise{0, 1.0f, 0};
constexpr float kShotImpulse = 20;
constexpr int kDigitForKillingShots = 5;
constexpr float kKillingDamage = 99999;
}  // namespace

void ShootSystemOnFinish::Fields(FieldVisitor& v) {
  v("_projectile", _projectile);
  v("_interactable", _interactable);
  v("_targets", _targets);
  v("_pauseBetweenShots", _pauseBetweenShots);
  v("_shotTimer", _shotTimer);
  v("_nearestTarget", _nearestTarget);
  v("_mainPart", _mainPart);
}

void ShootSystemOnFinish::SetupMainHeadEntity(SnakePartEntity& part) { _mainPart = Ref<SnakePartEntity>(&part); }

void ShootSystemOnFinish::AddTarget(GameObject& target) { _targets.emplace_back(&target); }

void ShootSystemOnFinish::RemoveTarget(GameObject& target) {
  auto it = std::find_if(_targets.begin(), _targets.end(),
                         [&](const Ref<GameObject>& entry) { return entry.Get() == &target; });
  if (it != _targets.end()) _targets.erase(it);
}

bool ShootSystemOnFinish::HeadInPlay() const { return _mainPart && _mainPart->gameObject.ActiveInHierarchy(); }

void ShootSystemOnFinish::Update() {
  if (!_interactable) return;
  if (GameObject* target = _nearestTarget.Get()) transform.LookAt(target->transform.Position() + kAimRaise);
  if (_shotTimer < _pauseBetweenShots) {
    _shotTimer += Time::DeltaTime();
  } else if (Input::GetMouseButtonDown(0) && !UiSystem::PressOnControl()) {
    // A tap on a HUD or panel button is the interface's, not a shot.
    ShotToNearestTarget();
  }
}

void ShootSystemOnFinish::ShotToNearestTarget() {
  if (_targets.empty()) return;
  // A snake that a robber has caught is hidden and fires no more: a coin from it could
  // fell the catcher and win a level that is already lost.
  if (!HeadInPlay()) return;
  Haptics::Light();
  GameObject* target = Utils::GetNearestObjectToPoint(transform.Position(), _targets);
  _nearestTarget = Ref<GameObject>(target);
  if (!target) return;
  GameSounds::Play("Shot");
  const Vector3 aim = target->transform.Position() + kAimRaise;
  GameObject& copy = Instantiate(_projectile, transform.Position(), Quaternion{1, 0, 0, 0});
  copy.transform.LookAt(aim);
  // The digit before this shot's price is paid decides.
  if (_mainPart->PartDigit() <= kDigitForKillingShots) copy.GetComponent<Projectile>()->SetDamage(kKillingDamage);
  auto* body = copy.GetComponent<Rigidbody>();
  if (!body) throw MissingReferenceError(copy.Describe() + ": the projectile template needs a Rigidbody");
  body->AddForce(copy.transform.Forward() * kShotImpulse, ForceMode::Impulse);
  _mainPart->OnShoot();
  _shotTimer = 0;
  ++_shotsFired;
}

void ShootSystemOnFinish::CheckForWin() {
  // The catch hides the chain before the level fails 2.5 s later; a robber felled in that
  // gap must not turn the lost level into a win.
  if (!GameMonitor::Instance().IsGameEnded() && _targets.empty() && HeadInPlay()) StartRoutine(Win());
}

Routine ShootSystemOnFinish::Win() {
  co_await WaitForSeconds{1.5f};
  GameMonitor::Instance().Win();
}
