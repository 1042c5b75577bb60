// Splines: a centripetal Catmull-Rom curve through control points, with an arc-length table
// so that speeds are in world units per second; and a follower that carries its object
// along a spline with a sideways/up motion offset, facing along the curve.
#pragma once

#include "platform/core/Component.h"
#include "platform/base/Math.h"

#include <cstdint>
#include <vector>

class FieldVisitor;

class SplineComputer : public Component {
 public:
  /// Control points in the object's local space (scene files write them so). The curve
  /// follows changes made here or to the object's transform at the next query.
  std::vector<Vector3> points;

  int PointCount() const { return static_cast<int>(points.size()); }
  /// World position of point `index`; an index outside 0..PointCount()-1 throws
  /// std::out_of_range naming the spline.
  Vector3 GetPointPosition(int index) const;
  void SetPointPosition(int index, Vector3 worldPosition);

  struct Sample {
    Vector3 position{0, 0, 0};  ///< world space
    Vector3 forward{0, 0, 1};   ///< unit tangent
    Vector3 up{0, 1, 0};
    Vector3 right{1, 0, 0};
    double percent = 0;         ///< 0..1 along the arc length
  };
  /// The curve at a fraction 0..1 of its arc length (clamped). `up` is the object's up
  /// axis made square to the tangent; `right` = up x forward. With no points: the object's
  /// position; with one point: that point.
  Sample Evaluate(double percent) const;
  /// Arc length in world units.
  double Length() const;
  /// A number that stays the same while Evaluate's answers do: it changes (to one no
  /// spline has had before) when the points, the transform or its turn change. A caller
  /// that samples the same percent every frame keeps the sample while this holds.
  std::uint64_t Revision() const;
  /// Fraction 0..1 of the curve point nearest to `worldPosition`.
  double Project(Vector3 worldPosition) const;
  /// The fraction reached after travelling `distance` world units from `fromPercent`.
  double Travel(double fromPercent, double distance) const;

  void Fields(FieldVisitor& v) override;

  /// Arc-length samples per segment between two control points.
  static constexpr int kSamplesPerSegment = 48;

 private:
  void Rebuild() const;
  Vector3 CurvePoint(int segment, float u) const;
  void Locate(double distance, int& segment, float& u) const;
  // The arc-length table, rebuilt when the points or the transform change.
  mutable std::vector<Vector3> _cachedPoints;
  mutable Matrix4 _cachedMatrix{0.0f};
  mutable bool _valid = false;
  mutable std::vector<Vector3> _world;      // control points in world space
  mutable std::vector<double> _cumulative;  // length up to each sample
  mutable double _length = 0;
  mutable Quaternion _cachedRotation{0, 0, 0, 0};
  mutable std::uint64_t _revision = 0;
};

class SplineFollower : public Component {
 public:
  Ref<SplineComputer> spline;
  float followSpeed = 5;          ///< world units per second
  Vector2 motionOffset{0, 0};     ///< x along the curve's right axis, y along its up axis
  bool follow = true;             ///< false: the follower stands still (SetSpline sets it)
  /// Seconds (scaled time) over which an object handed a spline glides from where it stood
  /// onto the curve, position and facing, instead of jumping there; 0 jumps at once.
  float joinTime = 0;

  /// Starts following (and sets `follow`): from the curve point nearest to the object. Each frame it then
  /// advances followSpeed x Time::DeltaTime() world units along the curve, puts the object
  /// on the curve plus the motion offset and turns it along the curve; it stops at the end.
  /// With a `joinTime` the object glides from where it stood onto the curve over that time.
  /// A spline set through the scene file starts the same way at the first frame.
  void SetSpline(SplineComputer* computer);
  double Percent() const { return _percent; }
  bool ReachedEnd() const { return _percent >= 1.0; }

  void Update() override;
  void Fields(FieldVisitor& v) override;

 private:
  double _percent = 0;
  bool _started = false;
  Vector3 _joinOffset{0, 0, 0};        // where the object stood, less its place on the curve
  Quaternion _joinRotation{1, 0, 0, 0};  // its facing then
  float _joinElapsed = 0;              // seconds since SetSpline
  bool _joining = false;               // gliding onto the curve (SetSpline with joinTime > 0)
};
