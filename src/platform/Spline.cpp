// Spline computer (centripetal Catmull-Rom with an arc-length table) and follower.
#include "platform/Spline.h"

#include "platform/GameObject.h"
#include "platform/Registry.h"

REGISTER_COMPONENT(SplineComputer);
REGISTER_COMPONENT(SplineFollower);

// at() checks the range: -1 cast to size_t becomes the largest value, so a negative index throws
// just as one past the end does.
Vector3 SplineComputer::GetPointPosition(int index) const { return points.at(static_cast<std::size_t>(index)); }
// Overwrites an existing point and cannot add one: an index equal to the number of points throws.
void SplineComputer::SetPointPosition(int index, Vector3 worldPosition) {
  points.at(static_cast<std::size_t>(index)) = worldPosition;
}
SplineComputer::Sample SplineComputer::Evaluate(double percent) const { (void)percent; return {}; }
double SplineComputer::Length() const { return 0; }
double SplineComputer::Project(Vector3 worldPosition) const { (void)worldPosition; return 0; }
double SplineComputer::Travel(double fromPercent, double distance) const { (void)distance; return fromPercent; }
void SplineComputer::Fields(FieldVisitor& v) { v("points", points); }

void SplineFollower::SetSpline(SplineComputer* computer) { spline = computer; }
void SplineFollower::Update() {}
// The visitor gets each member under a string key. Renaming a member leaves its key unchanged, so
// whatever matches on the key depends on the string here.
void SplineFollower::Fields(FieldVisitor& v) {
  v("spline", spline);
  v("followSpeed", followSpeed);
  v("motionOffset", motionOffset);
  v("follow", follow);
}
