// Free steering of the snake on the food stage: standing until the first touch, then
// running forward at a constant speed every physics step, facing the joystick's direction.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class Rigidbody;
class Joystick;

class HeadSnakeMovement : public Component {
 public:
  /// While false, neither a press nor the physics step has any effect.
  bool Ineractable() const { return _ineractable; }
  void SetIneractable(bool value) { _ineractable = value; }
  bool IsRunning() const { return _isRunning; }
  /// Forward speed, world units per second (1.5..10).
  float Speed() const { return _speed; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<Rigidbody> _rb;
  float _speed = 5;
  Ref<Joystick> _joystick;        // the HUD's joystick, axes -1..1
  unsigned _startConstrains = 0;  // the body's constraints before the first frame
  bool _mouseButtonPressed = false;
  bool _ineractable = true;
  bool _isRunning = false;
};
