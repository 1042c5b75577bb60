// Spline computer (centripetal Catmull-Rom through the control points, with an arc-length
// table so that distances are world units) and the follower that rides it.
#include "platform/motion/Spline.h"

#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/core/Time.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

namespace {

// Knot spacing for alpha 0.5; coincident points would give a zero span and divide by it.
float Knot(Vector3 a, Vector3 b) { return std::max(std::sqrt(glm::length(b - a)), 1e-4f); }

// Evaluates the curve between p1 and p2 by repeated linear interpolation over the knots t0 to t3:
// three blends, then two, then one. u = 0 lands on p1 and u = 1 on p2. With neighbouring points 4
// units apart each knot span is 2, so the knots are 0, 2, 4, 6 and u = 0.5 gives t = 3.
Vector3 CentripetalCatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float u) {
  const float t0 = 0, t1 = t0 + Knot(p0, p1), t2 = t1 + Knot(p1, p2), t3 = t2 + Knot(p2, p3);
  const float t = t1 + (t2 - t1) * u;
  const Vector3 a1 = p0 * ((t1 - t) / (t1 - t0)) + p1 * ((t - t0) / (t1 - t0));
  const Vector3 a2 = p1 * ((t2 - t) / (t2 - t1)) + p2 * ((t - t1) / (t2 - t1));
  const Vector3 a3 = p2 * ((t3 - t) / (t3 - t2)) + p3 * ((t - t2) / (t3 - t2));
  const Vector3 b1 = a1 * ((t2 - t) / (t2 - t0)) + a2 * ((t - t0) / (t2 - t0));
  const Vector3 b2 = a2 * ((t3 - t) / (t3 - t1)) + a3 * ((t - t1) / (t3 - t1));
  return b1 * ((t2 - t) / (t2 - t1)) + b2 * ((t - t1) / (t2 - t1));
}

void CheckIndex(const SplineComputer& spline, int index) {
  // Must run before the callers cast the index to std::size_t, where a negative value would become
  // a huge one. With no points every index throws.
  if (index < 0 || index >= spline.PointCount())
    throw std::out_of_range(spline.Describe() + ": point " + std::to_string(index) + " does not exist (it has " +
                            std::to_string(spline.PointCount()) + " points)");
}

}  // namespace

Vector3 SplineComputer::GetPointPosition(int index) const {
  CheckIndex(*this, index);
  return transform.TransformPoint(points[static_cast<std::size_t>(index)]);
}

void SplineComputer::SetPointPosition(int index, Vector3 worldPosition) {
  CheckIndex(*this, index);
  // Stored in local space, so the point follows later moves of the object. The table is left alone
  // here; the next Rebuild sees that the points differ from its copy.
  points[static_cast<std::size_t>(index)] = transform.InverseTransformPoint(worldPosition);
}

namespace {
// Shared by all splines, so no two of them are given the same revision. Numbers handed out start
// at 1.
std::atomic<std::uint64_t> g_revisions{0};
}  // namespace

// Every curve query calls this first. It compares the matrix and points by value, which is how
// direct edits of the public `points` are noticed. Although const, it writes the mutable caches,
// so one spline must not be queried from two threads at once.
void SplineComputer::Rebuild() const {
  const Matrix4 matrix = transform.LocalToWorldMatrix();
  if (_valid && matrix == _cachedMatrix && points == _cachedPoints) return;
  _revision = ++g_revisions;
  _cachedMatrix = matrix;
  _cachedPoints = points;
  _valid = true;
  _world.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) _world[i] = Vector3(matrix * Vector4(points[i], 1));
  // Emptied before the early return below, so a spline with fewer than two points has length 0 and
  // no table; queries must test for that before calling Locate.
  _cumulative.clear();
  _length = 0;
  const int segments = static_cast<int>(_world.size()) - 1;
  if (segments < 1) return;
  // Three points make 2 segments and 2 * 48 + 1 = 97 entries; control point i sits at entry i *
  // 48.
  _cumulative.reserve(static_cast<std::size_t>(segments * kSamplesPerSegment + 1));
  _cumulative.push_back(0);
  Vector3 last = _world[0];
  for (int s = 0; s < segments; ++s)
    for (int k = 1; k <= kSamplesPerSegment; ++k) {
      // CurvePoint reads _world, so that must be filled by now. The length is a sum of straight
      // chords between samples.
      Vector3 p = CurvePoint(s, static_cast<float>(k) / kSamplesPerSegment);
      _length += glm::length(p - last);
      _cumulative.push_back(_length);
      last = p;
    }
}

Vector3 SplineComputer::CurvePoint(int segment, float u) const {
  const int n = static_cast<int>(_world.size());
  const Vector3 p1 = _world[static_cast<std::size_t>(segment)];
  const Vector3 p2 = _world[static_cast<std::size_t>(segment + 1)];
  // Mirrored end points keep the first and last segments straight-ended.
  const Vector3 p0 = segment > 0 ? _world[static_cast<std::size_t>(segment - 1)] : p1 * 2.0f - p2;
  // With p1 at x = 0 and p2 at x = 2, the mirrored p3 lies at x = 4.
  const Vector3 p3 = segment + 2 < n ? _world[static_cast<std::size_t>(segment + 2)] : p2 * 2.0f - p1;
  if (glm::length(p2 - p1) < 1e-7f) return p1;
  return CentripetalCatmullRom(p0, p1, p2, p3, std::clamp(u, 0.0f, 1.0f));
}

// Turns an arc length into a segment and its curve parameter by searching the table, then
// interpolating between two entries. Needs at least one segment.
void SplineComputer::Locate(double distance, int& segment, float& u) const {
  const int segments = static_cast<int>(_world.size()) - 1;
  distance = std::clamp(distance, 0.0, _length);
  // Finds the first entry beyond `distance`, so k is the last one not beyond it. For k = 50 and f
  // = 0.5 the result is segment 1, u = 2.5 / 48, about 0.052.
  auto it = std::upper_bound(_cumulative.begin(), _cumulative.end(), distance);
  std::size_t k = it == _cumulative.begin() ? 0 : static_cast<std::size_t>(it - _cumulative.begin()) - 1;
  // At full length there is no entry k + 1 to interpolate towards.
  if (k >= _cumulative.size() - 1) {
    segment = segments - 1;
    u = 1;
    return;
  }
  const double span = _cumulative[k + 1] - _cumulative[k];
  const double f = span > 0 ? (distance - _cumulative[k]) / span : 0;
  segment = static_cast<int>(k) / kSamplesPerSegment;
  u = static_cast<float>((static_cast<double>(k % kSamplesPerSegment) + f) / kSamplesPerSegment);
}

std::uint64_t SplineComputer::Revision() const {
  Rebuild();
  // Evaluate turns its sample by the object's up and forward, which the matrix alone does
  // not pin down (a half turn with two scales mirrored gives the same matrix).
  if (const Quaternion turn = transform.Rotation(); !(turn == _cachedRotation)) {
    _cachedRotation = turn;
    _revision = ++g_revisions;
  }
  return _revision;
}

SplineComputer::Sample SplineComputer::Evaluate(double percent) const {
  Rebuild();
  Sample sample;
  sample.percent = std::clamp(percent, 0.0, 1.0);
  const Vector3 objectUp = transform.Up();
  if (_world.empty()) {
    sample.position = transform.Position();
  } else if (_world.size() == 1 || _length <= 0) {
    // All points coincide or there is just one, so no tangent exists and `forward` keeps its
    // default.
    sample.position = _world[0];
  } else {
    int segment;
    float u;
    Locate(sample.percent * _length, segment, u);
    sample.position = CurvePoint(segment, u);
    // Tangent from a short chord around the point, one-sided at the ends.
    constexpr float h = 1e-3f;
    const float ua = std::max(0.0f, u - h), ub = std::min(1.0f, u + h);
    Vector3 tangent = CurvePoint(segment, ub) - CurvePoint(segment, ua);
    if (glm::length(tangent) < 1e-9f) tangent = _world[static_cast<std::size_t>(segment + 1)] - _world[static_cast<std::size_t>(segment)];
    sample.forward = Math::Normalized(tangent);
  }
  // Removes the part of up that lies along the tangent. Up (0, 1, 0) with forward (0, 0.6, 0.8)
  // leaves (0, 0.64, -0.48), which normalizes to (0, 0.8, -0.6).
  Vector3 up = objectUp - sample.forward * glm::dot(objectUp, sample.forward);
  if (glm::length(up) < 1e-5f) {  // tangent along the object's up: borrow its forward
    const Vector3 alt = transform.Forward();
    up = alt - sample.forward * glm::dot(alt, sample.forward);
  }
  sample.up = Math::Normalized(up);
  sample.right = Math::Normalized(glm::cross(sample.up, sample.forward));
  return sample;
}

double SplineComputer::Length() const {
  Rebuild();
  return _length;
}

double SplineComputer::Project(Vector3 worldPosition) const {
  Rebuild();
  if (_world.size() < 2 || _length <= 0) return 0;
  // Nearest table sample first, then a golden-section search on the neighbouring spans.
  const int segments = static_cast<int>(_world.size()) - 1;
  auto pointAt = [&](int globalSample, float& outSegU, int& outSegment) {
    // The last sample belongs to the end of the last segment: with 2 segments, sample 96 becomes
    // segment 1, u = 1 rather than a segment 2 that does not exist.
    outSegment = std::min(globalSample / kSamplesPerSegment, segments - 1);
    outSegU = static_cast<float>(globalSample - outSegment * kSamplesPerSegment) / kSamplesPerSegment;
    return CurvePoint(outSegment, outSegU);
  };
  const int total = segments * kSamplesPerSegment;
  int best = 0;
  float bestDist = INFINITY;
  for (int k = 0; k <= total; ++k) {
    float u;
    int seg;
    float d = glm::length(pointAt(k, u, seg) - worldPosition);
    // The strict comparison keeps the earliest sample when several are equally near.
    if (d < bestDist) {
      bestDist = d;
      best = k;
    }
  }
  // Search over arc length between the neighbouring samples.
  double lo = _cumulative[static_cast<std::size_t>(std::max(0, best - 1))];
  double hi = _cumulative[static_cast<std::size_t>(std::min(total, best + 1))];
  auto distAt = [&](double distance) {
    int seg;
    float u;
    Locate(distance, seg, u);
    return glm::length(CurvePoint(seg, u) - worldPosition);
  };
  constexpr double kGolden = 0.6180339887498949;
  double a = hi - (hi - lo) * kGolden, b = lo + (hi - lo) * kGolden;
  float fa = distAt(a), fb = distAt(b);
  // Each pass keeps about 0.618 of the interval and reuses one of the two distances, so it
  // evaluates the curve once. The old probe must be moved before the new one is computed.
  for (int i = 0; i < 40; ++i) {
    if (fa < fb) {
      hi = b;
      b = a;
      fb = fa;
      a = hi - (hi - lo) * kGolden;
      fa = distAt(a);
    } else {
      lo = a;
      a = b;
      fa = fb;
      b = lo + (hi - lo) * kGolden;
      fb = distAt(b);
    }
  }
  return std::clamp((lo + hi) * 0.5 / _length, 0.0, 1.0);
}

// On a curve 20 units long, 5 units from 0.5 gives 0.75. A negative distance travels backwards;
// both ends clamp.
double SplineComputer::Travel(double fromPercent, double distance) const {
  Rebuild();
  if (_length <= 0) return std::clamp(fromPercent, 0.0, 1.0);
  return std::clamp(std::clamp(fromPercent, 0.0, 1.0) + distance / _length, 0.0, 1.0);
}

void SplineComputer::Fields(FieldVisitor& v) { v("points", points); }

// [SECTION] Follower --------------------------------------------------------------------------

void SplineFollower::SetSpline(SplineComputer* computer) {
  spline = computer;
  _started = false;
  _percent = 0;
  if (computer) {
    // Handing over a spline means "ride it now": a follower parked with follow off (as
    // the snake's is during the food stage) wakes up here.
    follow = true;
    _percent = computer->Project(transform.Position());
    _started = true;
    const SplineComputer::Sample s = computer->Evaluate(_percent);
    // Measured against the place with the motion offset included, just as Update computes it, so
    // adding the whole gap back gives the position where the object stood.
    _joinOffset = transform.Position() - (s.position + s.right * motionOffset.x + s.up * motionOffset.y);
    _joinRotation = transform.Rotation();
    _joinElapsed = 0;
    // Zero joinTime never starts a glide, which also keeps Update from dividing by it.
    _joining = joinTime > 0;
  }
}

void SplineFollower::Update() {
  SplineComputer* computer = spline.Get();
  if (!follow || !computer) return;
  if (!_started) {
    // Reached when the spline was assigned without SetSpline; the object then goes onto the curve
    // without a glide.
    _percent = computer->Project(transform.Position());
    _started = true;
  }
  // At speed 5 and a 0.02 s frame this is 0.1 units, or 0.005 of a 20-unit curve. Travel clamps at
  // 1, which is what makes ReachedEnd true.
  _percent = computer->Travel(_percent, static_cast<double>(followSpeed) * Time::DeltaTime());
  const SplineComputer::Sample s = computer->Evaluate(_percent);
  Vector3 position = s.position + s.right * motionOffset.x + s.up * motionOffset.y;
  Quaternion rotation = Math::LookRotation(s.forward, s.up);
  if (_joining) {
    // What is left of the gap shrinks smoothly to nothing, so the object neither jumps at
    // the hand-over nor snaps at the end of the glide.
    _joinElapsed += Time::DeltaTime();
    const float u = std::clamp(_joinElapsed / joinTime, 0.0f, 1.0f);
    // Eases from 1 to 0 with no slope at either end: u = 0.25 leaves about 0.84 of the gap, u =
    // 0.5 leaves half.
    const float left = 1 - u * u * (3 - 2 * u);
    position += _joinOffset * left;
    rotation = Math::Slerp(rotation, _joinRotation, left);
    _joining = u < 1;
  }
  transform.SetPosition(position);
  transform.SetRotation(rotation);
}

void SplineFollower::Fields(FieldVisitor& v) {
  v("spline", spline);
  v("followSpeed", followSpeed);
  v("motionOffset", motionOffset);
  v("follow", follow);
  v("joinTime", joinTime);
  // Written as a negated >= so that NaN is refused along with negative numbers.
  if (v.IsLoading() && !(joinTime >= 0))
    v.Refuse("joinTime", "is " + std::to_string(joinTime) + "; it must be 0 or more seconds");
}
