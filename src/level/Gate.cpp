// Door targets are absolute rotations, so a gate opens the same way however it was placed
// closed in the level.
#include "level/Gate.h"

#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/motion/Tween.h"
#include "util/GameEvents.h"

void Gate::Awake() { _key->SetActive(false); }

void Gate::SetKeyActive(bool active) { _key->SetActive(active); }

void Gate::OpenGate() {
  _isOpened = true;
  GameEvent<game_events::GateOpened>::Raise();
  Tweens::Rotate(_leftDoor->transform, Vector3{0, -180, 0}, 1.0f);
  Tweens::Rotate(_rightDoor->transform, Vector3{0, 0, 0}, 1.0f);
}
