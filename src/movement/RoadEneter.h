// The road's entry trigger, just past the gate: when the snake's root object crosses it,
// the tail is hidden, the spline follower takes the snake along the road, free steering
// gives way to road movement and the camera moves to its road view.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class SplineComputer;

class RoadEneter : public Component {
 public:
  /// Only the snake's root object (layer "Snake", carrying Snake) switches to the road;
  /// the other parts' colliders and anything on another layer are ignored.
  void OnTriggerEnter(BoxCollider& other) override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<SplineComputer> _spline;  // the road's spline, set in the level file
};
