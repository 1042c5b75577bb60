// The bend is drawn one frame late so that the road's shape is settled before anything
// reads it after the level's objects have started; the road mesh and the follower both
// read the moved points, so the road seen is the road ridden.
#include "movement/SplineRoadRandomizer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/motion/Spline.h"
#include "platform/services/Services.h"

#include <algorithm>

void SplineRoadRandomizer::Fields(FieldVisitor& v) { v("_computer", _computer); }

void SplineRoadRandomizer::Awake() { _computer = Ref<SplineComputer>(GetComponent<SplineComputer>()); }

void SplineRoadRandomizer::Start() { StartRoutine(ReBuildSpline()); }

Routine SplineRoadRandomizer::ReBuildSpline() {
  co_await NextFrame{};
  SplineComputer& spline = *_computer;
  const int d = Random::Range(-15, 15);
  const int last = std::min(5, spline.PointCount() - 1);
  for (int i = 3; i <= last; ++i) {
    const Vector3 p = spline.GetPointPosition(i);
    spline.SetPointPosition(i, Vector3{p.x + static_cast<float>(d), p.y, p.z});
  }
}
