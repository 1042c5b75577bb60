// The end of the road: a trigger that turns the run into the shoot-out. It stops the
// snake, keeps only its head, parks it facing the robbers, stores the head's digit for
// the next level, moves the camera to the finish view, then lets the robbers come and
// arms the snake's gun.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Routine.h"
#include "platform/core/Transform.h"

class BoxCollider;
class RobberSpawner;

class Finish : public Component {
 public:
  /// The finish routine for the collider `other` that entered; only the snake's root
  /// object (the one carrying Snake) sets it off.
  Routine FinishCour(Ref<BoxCollider> other);

  bool Ineractable() const { return _ineractable; }

  void OnTriggerEnter(BoxCollider& other) override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<RobberSpawner> _spawner;             // also the point the parked snake faces
  Ref<Transform> _cameraHelperOnPlayer;    // the camera's view point for the shoot-out
  Ref<Transform> _snakeHelper;             // the parking spot
  bool _ineractable = true;                // false once the robbers are out
};
