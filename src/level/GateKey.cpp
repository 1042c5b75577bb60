// Any collider on the snake's layer takes the key: the head's digit plays no part.
#include "level/GateKey.h"

#include "level/Gate.h"
#include "platform/core/GameObject.h"
#include "platform/motion/Physics.h"
#include "platform/core/Fields.h"
#include "platform/core/Time.h"
#include "util/GameEvents.h"

void GateKey::Update() { transform.Rotate(Vector3{0, 0, _rotationSpeed * Time::DeltaTime()}, true); }

void GateKey::OnTriggerEnter(BoxCollider& other) {
  if (other.gameObject.LayerName() != "Snake") return;
  GameEvent<game_events::KeyTaken>::Raise();
  _gate->OpenGate();
  Destroy(gameObject);
}
