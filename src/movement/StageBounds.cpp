// Clamping after the frame's physics steps, on the transform itself: steering moves the
// body through MovePosition, so the next step starts from the clamped position.
#include "movement/StageBounds.h"

#include "platform/GameObject.h"
#include "platform/Registry.h"

#include <algorithm>

REGISTER_COMPONENT(StageBounds);

void StageBounds::Fields(FieldVisitor& v) {
  v("_min", _min);
  v("_max", _max);
  if (v.IsLoading() && (_min.x > _max.x || _min.y > _max.y))
    throw DataError("StageBounds: '_min' must not exceed '_max' on either axis");
}

void StageBounds::Update() {
  const Vector3 p = transform.Position();
  const Vector3 held{std::clamp(p.x, _min.x, _max.x), p.y, std::clamp(p.z, _min.y, _max.y)};
  if (held != p) transform.SetPosition(held);
}
