// Keeps a pick-up that was laid beside the road beside it when the road changes shape (a
// level start bends the middle of its road sideways): the place is taken, on the first
// frame, as how far along the curve and how far to its side the object stands. Anything
// that is not near a road (a diamond on the stage) is left where it is.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

#include <cstdint>

class SplineComputer;

class StayOnRoad : public Component {
 public:
  /// Finds the road it stands beside: the nearest curve within `_reach` (on the ground
  /// plane) that it stands square to, not before its start or past its end.
  void Start() override;
  /// Puts the object back at its place on the road, if the road has moved.
  void LateUpdate() override;
  void Fields(FieldVisitor& v) override { v("_reach", _reach); }

  /// The road followed, or nullptr when the object stood near none.
  const SplineComputer* Road() const { return _road.Get(); }

 private:
  float _reach = 3;           // world units from the curve within which it counts as beside it
  Ref<SplineComputer> _road;
  double _percent = 0;        // along the curve's arc length
  float _side = 0;            // along the curve's right, world units
  float _height = 0;          // world y as authored
  std::uint64_t _placedFor = 0;  // the road's revision _place was worked out for
  Vector3 _place{0, 0, 0};
};
