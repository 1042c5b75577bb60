// A food-free volume: for 0.1 s from its first frame it removes every food wallet that
// overlaps it, then removes itself. Placed where no food may lie (the gate, the key).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

class FoodOnSpawnFixer : public Component {
 public:
  /// Waits 0.1 s of scaled time, then destroys the fixer's own object.
  Routine DestroyThis();
  void Start() override;
  void OnTriggerEnter(BoxCollider& other) override;
};
