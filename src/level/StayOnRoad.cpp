// The percent along the arc length is kept rather than the distance: a bend lengthens the
// road a little, and the pick-up then keeps its share of the way, never past an end.
#include "level/StayOnRoad.h"

#include "platform/base/ScratchList.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/motion/Spline.h"

#include <cmath>

namespace {
float Flat(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
}  // namespace

void StayOnRoad::Start() {
  const Vector3 at = transform.Position();
  float best = _reach;
  // Pick-ups made in play start here too: one list kept for all of them, not one each.
  ScratchList<SplineComputer*> curves;
  FindObjectsOfType(*curves);
  for (SplineComputer* curve : *curves) {
    if (curve->PointCount() < 2) continue;
    const double percent = curve->Project(at);
    const SplineComputer::Sample s = curve->Evaluate(percent);
    // Beside the curve, the way to it is square to it; before its start or past its end
    // the nearest point is that end, and the way there runs along the curve.
    Vector3 off = at - s.position;
    off.y = 0;
    if (std::abs(glm::dot(off, s.forward)) > 0.25f) continue;
    const float distance = Flat(at, s.position);
    if (distance >= best) continue;
    best = distance;
    _road = Ref<SplineComputer>(curve);
    _percent = percent;
    _side = glm::dot(off, s.right);
    _height = at.y;
  }
}

void StayOnRoad::LateUpdate() {
  if (!_road) return;
  // Roads hold still nearly always: the place beside one is worked out again only when
  // it has changed.
  if (const std::uint64_t revision = _road->Revision(); revision != _placedFor) {
    const SplineComputer::Sample s = _road->Evaluate(_percent);
    _place = s.position + s.right * _side;
    _place.y = _height;
    _placedFor = revision;
  }
  if (glm::length(_place - transform.Position()) > 1e-4f) transform.SetPosition(_place);
}
