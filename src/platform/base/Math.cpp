// Euler angles, look rotations and the small helpers of Math.h. Euler order Z, then X, then
// Y (yaw outermost), so a yaw of 90 turns the forward axis (+z) to the right (+x).
#include "platform/base/Math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Math {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

// Into 0..360; values a hair under 360 (rounding of a zero angle) become 0 so that
// round trips of whole angles come back whole.
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  if (d >= 360.0f - 1e-4f) d = 0;
  return d;
}
}  // namespace

Vector3 Normalized(Vector3 v) {
  float len = glm::length(v);
  return len > kEpsilon ? v / len : Vector3{0, 0, 0};
}

Quaternion Euler(Vector3 degrees) {
  Quaternion qx = glm::angleAxis(degrees.x * kDegToRad, Vector3{1, 0, 0});
  Quaternion qy = glm::angleAxis(degrees.y * kDegToRad, Vector3{0, 1, 0});
  Quaternion qz = glm::angleAxis(degrees.z * kDegToRad, Vector3{0, 0, 1});
  return qy * qx * qz;
}

Vector3 EulerAngles(const Quaternion& q) {
  // R = Ry * Rx * Rz; glm matrices are m[column][row].
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  float r12 = m[2][1], r02 = m[2][0], r22 = m[2][2], r10 = m[0][1], r11 = m[1][1];
  float cosX = std::sqrt(r10 * r10 + r11 * r11);
  float x = std::atan2(-r12, cosX);
  float y, z;
  if (cosX > 1e-6f) {
    y = std::atan2(r02, r22);
    z = std::atan2(r10, r11);
  } else {
    // Looking straight up or down: yaw and roll share one axis; put it all in yaw.
    float r00 = m[0][0], r20 = m[0][2];
    y = std::atan2(-r20, r00);
    z = 0;
  }
  return {Wrap360(x * kRadToDeg), Wrap360(y * kRadToDeg), Wrap360(z * kRadToDeg)};
}

Quaternion LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = Normalized(forward);
  if (f == Vector3{0, 0, 0}) return Quaternion{1, 0, 0, 0};
  Vector3 r = glm::cross(up, f);
  if (glm::length(r) <= kEpsilon) {
    // Forward along the up hint: any right axis will do; take one from world z or x.
    r = glm::cross(std::abs(f.z) < 0.9f ? Vector3{0, 0, 1} : Vector3{1, 0, 0}, f);
  }
  r = glm::normalize(r);
  Vector3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return glm::normalize(glm::slerp(a, b, Clamp01(t)));
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

bool ApproximatelyEqual(Vector3 a, Vector3 b) {
  Vector3 d = a - b;
  return glm::dot(d, d) < 1e-10f;
}

std::string ToString(Vector3 v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
  return buf;
}

}  // namespace Math
