/*
 * Lays the diamonds once per level. Awake takes the spline from its own object, and Start runs
 * Lay, which waits two frames before asking Places for positions. Places only reads the road's
 * present shape, so the wait is what makes the diamonds follow the bends.
 */
#include "level/RoadDiamonds.h"

#include "platform/core/GameObject.h"
#include "platform/motion/Spline.h"

#include <cmath>

void RoadDiamonds::Fields(FieldVisitor& v) {
  v("groups", groups);
  v("fromPercent", fromPercent);
  v("toPercent", toPercent);
  v("perLine", perLine);
  v("perArc", perArc);
  v("gap", gap);
  v("side", side);
  v("sweep", sweep);
}

void RoadDiamonds::Awake() {
  auto* spline = GetComponent<SplineComputer>();
  if (!spline) throw DataError(Describe() + " needs the road's SplineComputer on its object");
  _spline = Ref<SplineComputer>(spline);
}

// Two frames in: the road's bends are drawn one frame after the level starts.
void RoadDiamonds::Start() { StartRoutine(Lay()); }

std::vector<Vector3> RoadDiamonds::Places() const {
  std::vector<Vector3> places;
  const SplineComputer& road = *_spline;
  const double length = road.Length();
  if (length < 1e-3 || groups <= 0) return places;
  for (int g = 0; g < groups; ++g) {
    // With 4 groups from 0.12 to 0.82 the places are 0.12, 0.353, 0.587 and 0.82; a single group
    // skips the division by zero.
    const double at = groups == 1 ? fromPercent : fromPercent + (toPercent - fromPercent) * g / (groups - 1);
    const bool line = g % 2 == 0;
    const int count = line ? perLine : perArc;
    for (int k = 0; k < count; ++k) {
      const double percent = road.Travel(at, static_cast<double>(k) * gap);
      const SplineComputer::Sample s = road.Evaluate(percent);
      float offset;
      if (line) {
        // Groups 0 and 2 are lines, so g / 2 flips the side from line to line.
        offset = (g / 2) % 2 == 0 ? -side : side;
      } else {
        // From one edge of the reach through the middle to the other.
        const float u = count > 1 ? static_cast<float>(k) / static_cast<float>(count - 1) : 0.5f;
        // With 7 diamonds and sweep 1.5 the offset runs from 1.5 through 0 to -1.5; the next arc
        // runs the other way.
        offset = sweep * std::cos(3.14159265f * u) * ((g / 2) % 2 == 0 ? 1.0f : -1.0f);
      }
      places.push_back(s.position + s.right * offset);
    }
  }
  return places;
}

Routine RoadDiamonds::Lay() {
  co_await NextFrame{};
  co_await NextFrame{};
  for (const Vector3& at : Places()) {
    Instantiate(Prefab::FromTemplate("Diamond"), Vector3{at.x, 0, at.z}, Quaternion{1, 0, 0, 0});
    ++_laid;
  }
}
