// Keeps the freely steered snake on the stage: the stage has a visible rim and, with no
// collision response in the physics, nothing else would stop a player who steers off it.
// The closed gate is the far end; once it opens, the snake may pass it.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/base/Math.h"

class Gate;

class StageBounds : public Component {
 public:
  /// World x/z rectangle the object's position is held in (x, z of min and max).
  Vector2 Min() const { return _min; }
  Vector2 Max() const { return _max; }

  /// Holds the position while the object's HeadSnakeMovement steers; idle on the road.
  void Update() override;
  void Fields(FieldVisitor& v) override;

 private:
  Vector2 _min{-10, -10};          // world x, z
  Vector2 _max{10, 10};            // world x, z; z is the closed gate's line
  Ref<Gate> _gate;                 // optional: the gate whose opening lifts the far limit
  float _maxZWithGateOpen = 1e6f;  // world z allowed once the gate is open
};
