// Diamonds laid along the road once its bends are set, in lines off to one side and arcs
// that sweep across it: the sideways shift, all the road leaves to the player, is what
// takes them. Lines and arcs alternate, one group at each of `groups` even places between
// `fromPercent` and `toPercent` of the road's length.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Routine.h"

#include <vector>

class SplineComputer;

class RoadDiamonds : public Component {
 public:
  int groups = 4;
  float fromPercent = 0.12f;
  float toPercent = 0.82f;
  int perLine = 5;
  int perArc = 7;
  float gap = 2.2f;    ///< world units between diamonds along the road
  float side = 1.2f;   ///< world units off the middle for a line (left, then right)
  float sweep = 1.5f;  ///< world units either side an arc reaches

  /// Where the diamonds of the road go, in the order they are met: the road's point plus
  /// its right axis times the sideways offset. Nothing without a road of some length.
  std::vector<Vector3> Places() const;
  /// The diamonds laid so far.
  int Laid() const { return _laid; }

  void Awake() override;
  void Start() override;
  void Fields(FieldVisitor& v) override;

 private:
  Routine Lay();
  Ref<SplineComputer> _spline;  // on this object
  int _laid = 0;
};
