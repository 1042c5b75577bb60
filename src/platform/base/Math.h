// The engine's math vocabulary: glm vectors and quaternions under the names game code
// uses, plus the handful of helpers (Euler angles in 0..360, look rotations, lerps) that
// the components read. Units: world units, degrees where a name says Euler, seconds.
// Layer base/: math, the log and the random generator. Includes nothing of ours.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include <string>

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

/// RGBA colour, each channel 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const Color&) const = default;
};

namespace Math {

inline constexpr float kEpsilon = 1e-5f;

inline Vector3 Forward() { return {0, 0, 1}; }
inline Vector3 Up() { return {0, 1, 0}; }
inline Vector3 Right() { return {1, 0, 0}; }

/// The vector divided by its length, or zero when the length is at most 1e-5.
Vector3 Normalized(Vector3 v);

/// Rotation from Euler angles in degrees, applied Z, then X, then Y (yaw outermost), the
/// convention the scene files and the components use.
Quaternion Euler(Vector3 degrees);
/// Euler angles in degrees of a rotation, each in 0..360, the inverse of Euler().
Vector3 EulerAngles(const Quaternion& q);
/// Rotation whose forward (+z) axis points along `forward` with `up` as the up hint.
/// A zero forward gives the identity.
Quaternion LookRotation(Vector3 forward, Vector3 up = {0, 1, 0});
/// Spherical interpolation by the shortest way, t clamped to 0..1.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
float Clamp01(float v);
float Lerp(float a, float b, float t);  ///< t clamped to 0..1
/// Squared length of the difference below 1e-10: the engine's vector equality.
bool ApproximatelyEqual(Vector3 a, Vector3 b);

std::string ToString(Vector3 v);

}  // namespace Math
