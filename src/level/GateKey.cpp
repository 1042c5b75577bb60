// Any collider on the snake's layer takes the key: the head's digit plays no part.
#include "level/GateKey.h"

#include "level/Gate.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "platform/Time.h"

REGISTER_COMPONENT(GateKey);

void GateKey::Update() { transform.Rotate(Vector3{0, 0, _rotationSpeed * Time::DeltaTime()}, true); }

void GateKey::OnTriggerEnter(BoxCollider& other) {
  if (other.gameObject.LayerName() != "Snake") return;
  _gate->OpenGate();
  Destroy(gameObject);
}
