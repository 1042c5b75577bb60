// Makes a collectible catch the eye: turns it about the vertical axis and bobs it up and
// down around where the level put it.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/base/Math.h"

class TurnAndBob : public Component {
 public:
  void Awake() override;
  void Update() override;
  void Fields(FieldVisitor& v) override {
    v("_turnSpeed", _turnSpeed);
    v("_bobHeight", _bobHeight);
    v("_bobPeriod", _bobPeriod);
  }

 private:
  float _turnSpeed = 120;   // degrees per second about the world's up axis
  float _bobHeight = 0.15f; // world units above and below the authored height
  float _bobPeriod = 1.6f;  // seconds for one bob
  Vector3 _rest{};          // local position as authored
  float _phase = 0;         // seconds, so neighbours do not bob in step
};
