// A diamond on the stage or the road: any part of the snake that touches it collects it
// for the stored balance, with the HUD's counter, a light haptic pulse and a small effect.
#pragma once

#include "level/PickUpable.h"

class Diamond : public PickUpable {
 public:
  void OnTriggerEnter(BoxCollider& other) override;
  /// Writes the other body's object name to the log; nothing else.
  void OnCollisionEnter(const Collision& collision) override;
  /// Removes the diamond with its effect, adds one to the stored balance (written at once),
  /// refreshes the HUD's counter and gives a light pulse.
  void PickUpWithUI();

  void Fields(FieldVisitor& v) override {
    PickUpable::Fields(v);
    v("_vfx", _vfx);
  }

 private:
  Prefab _vfx;  // the pick-up effect; unset: the diamond still counts
};
