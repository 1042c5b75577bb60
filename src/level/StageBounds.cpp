// Clamping after the frame's physics steps, on the transform itself: steering moves the
// body through MovePosition, so the next step starts from the clamped position. Only free
// steering is held: the road's spline follower carries the snake where the road goes.
#include "level/StageBounds.h"

#include "level/Gate.h"
#include "movement/HeadSnakeMovement.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"

#include <algorithm>

void StageBounds::Fields(FieldVisitor& v) {
  v("_min", _min);
  v("_max", _max);
  v("_gate", _gate);
  v("_maxZWithGateOpen", _maxZWithGateOpen);
  if (v.IsLoading() && (_min.x > _max.x || _min.y > _max.y))
    v.Refuse("_min", "must not exceed '_max' on either axis");
}

void StageBounds::Update() {
  auto* steering = GetComponent<HeadSnakeMovement>();
  if (!steering || !steering->IsActiveAndEnabled()) return;
  const float farZ = _gate && _gate->IsOpened() ? std::max(_max.y, _maxZWithGateOpen) : _max.y;
  const Vector3 p = transform.Position();
  const Vector3 held{std::clamp(p.x, _min.x, _max.x), p.y, std::clamp(p.z, _min.y, farZ)};
  if (held != p) transform.SetPosition(held);
}
