// The gate's key: spins in place and opens its gate when any part of the snake touches it.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class Gate;

class GateKey : public Component {
 public:
  void Update() override;
  void OnTriggerEnter(BoxCollider& other) override;
  void Fields(FieldVisitor& v) override {
    v("_gate", _gate);
    v("_rotationSpeed", _rotationSpeed);
  }

 private:
  Ref<Gate> _gate;
  float _rotationSpeed = 90;  // degrees per second about the key's own z axis
};
