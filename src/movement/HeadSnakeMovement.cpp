// Steering reads only the joystick's direction, never how far it is pushed, and snaps the
// facing at once: the snake feels direct under a thumb, and a released stick keeps it
// running straight.
#include "movement/HeadSnakeMovement.h"

#include "flow/GameMonitor.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/motion/Physics.h"
#include "platform/core/Fields.h"
#include "platform/core/Time.h"
#include "platform/ui/UI.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"

#include <string>

void HeadSnakeMovement::Fields(FieldVisitor& v) {
  v("_rb", _rb);
  v("_speed", _speed);
  v("_joystick", _joystick);
  int constraints = static_cast<int>(_startConstrains);
  v("_startConstrains", constraints);
  _startConstrains = static_cast<unsigned>(constraints);
  v("_mouseButtonPressed", _mouseButtonPressed);
  v("_ineractable", _ineractable);
  v("_isRunning", _isRunning);
  if (v.IsLoading()) {
    if (_speed < 1.5f || _speed > 10)
      v.Refuse("_speed", "is " + std::to_string(_speed) + "; it must lie within 1.5 to 10 units per second");
  }
}

void HeadSnakeMovement::Awake() { _rb = Ref<Rigidbody>(GetComponent<Rigidbody>()); }

void HeadSnakeMovement::Start() {
  _joystick = Ref<Joystick>(UIcontroller::Instance().InGameUI().Joystick());
  if (!_rb) throw MissingReferenceError(Describe() + ": the snake's root needs a Rigidbody to steer");
  _startConstrains = _rb->constraints;
}

void HeadSnakeMovement::Update() {
  if (!_ineractable || GameMonitor::Instance().IsGameEnded()) return;
  if (!Input::GetMouseButtonDown(0)) return;
  // A press on a HUD or panel button is the interface's, and a press while paused is on
  // the pause panel: neither may start the run behind it.
  if (UiSystem::PressOnControl() || GameMonitor::Instance().IsOnPause()) return;
  _mouseButtonPressed = true;
  _rb->constraints = _startConstrains;
  _isRunning = true;
}

void HeadSnakeMovement::FixedUpdate() {
  if (!_ineractable || GameMonitor::Instance().IsGameEnded() || !_mouseButtonPressed) return;
  Vector3 d{_joystick->Horizontal(), 0, _joystick->Vertical()};
  const float length = glm::length(d);
  d = length > 0.00001f ? d / length : Vector3{0, 0, 0};
  _rb->MovePosition(transform.Position() + transform.Forward() * (Time::DeltaTime() * _speed));
  // The move lands in the physics update, so this still turns about the old position.
  if (length > 0.00001f) transform.LookAt(transform.Position() + d);
}

void HeadSnakeMovement::OnDisable() {
  if (_rb) _rb->velocity = Vector3{0, 0, 0};
}
