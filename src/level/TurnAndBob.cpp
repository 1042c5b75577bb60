// Scaled time: a paused game holds its diamonds still.
#include "level/TurnAndBob.h"

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

#include <cmath>

void TurnAndBob::Awake() {
  _rest = transform.LocalPosition();
  // Derived from the position rather than drawn, so that seeded runs stay repeatable
  // whatever else uses the shared random generator.
  const Vector3 p = transform.Position();
  _phase = std::fmod(std::abs(p.x * 0.37f + p.z * 0.21f), 1.0f) * _bobPeriod;
}

void TurnAndBob::Update() {
  _phase += Time::DeltaTime();
  transform.Rotate(Vector3{0, _turnSpeed * Time::DeltaTime(), 0}, false);
  const float period = _bobPeriod > 0 ? _bobPeriod : 1.0f;
  Vector3 p = _rest;
  p.y += _bobHeight * std::sin(_phase * 6.2831853f / period);
  transform.SetLocalPosition(p);
}
