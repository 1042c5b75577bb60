// Bends the road a little at every level start: one frame after the start, the road's
// fourth to sixth control points move together sideways by a whole number of units.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Routine.h"

class SplineComputer;

class SplineRoadRandomizer : public Component {
 public:
  void Awake() override;
  void Start() override;
  /// Waits one frame, draws d from -15..14 and moves points 3, 4 and 5 (those that exist)
  /// by d along world X.
  Routine ReBuildSpline();
  void Fields(FieldVisitor& v) override;

 private:
  Ref<SplineComputer> _computer;  // the spline on this object
};
