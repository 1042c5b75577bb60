// Oriented-box overlap: rotated boxes that touch, miss, contain one another.
#include "platform/motion/Physics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Quaternion Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), Vector3(0, 1, 0)); }
Quaternion Roll(float degrees) { return glm::angleAxis(glm::radians(degrees), Vector3(0, 0, 1)); }
Quaternion Pitch(float degrees) { return glm::angleAxis(glm::radians(degrees), Vector3(1, 0, 0)); }

struct OverlapCase {
  const char* name;
  Vector3 centerA, halfA;
  Quaternion rotA;
  Vector3 centerB, halfB;
  Quaternion rotB;
  bool overlap;
};

const float kDiag = std::sqrt(2.0f) * 0.5f;  // half diagonal of a unit square

const OverlapCase kCases[] = {
    {"apart on x", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, {1, 0, 0, 0}, {1.01f, 0, 0}, {0.5f, 0.5f, 0.5f}, {1, 0, 0, 0}, false},
    {"faces touch", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, {1, 0, 0, 0}, {1, 0, 0}, {0.5f, 0.5f, 0.5f}, {1, 0, 0, 0}, true},
    {"one inside the other", {0, 0, 0}, {2, 2, 2}, Yaw(30), {0.3f, -0.2f, 0.1f}, {0.1f, 0.1f, 0.1f}, Roll(70), true},
    // A cube turned 45 degrees reaches kDiag along x: its edge touches the other's face.
    {"turned edge touches face", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, Yaw(45), {kDiag + 0.5f, 0, 0}, {0.5f, 0.5f, 0.5f},
     {1, 0, 0, 0}, true},
    {"turned edge just misses", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, Yaw(45), {kDiag + 0.52f, 0, 0}, {0.5f, 0.5f, 0.5f},
     {1, 0, 0, 0}, false},
    // Axis-aligned boxes would overlap here; turning the long one takes it out of reach.
    {"long box turned away", {0, 0, 0}, {3, 0.1f, 0.1f}, Yaw(90), {2.5f, 0, 0}, {0.5f, 0.5f, 0.5f}, {1, 0, 0, 0},
     false},
    {"long box turned onto it", {0, 0, 0}, {3, 0.1f, 0.1f}, Yaw(90), {0, 0, 2.5f}, {0.5f, 0.5f, 0.5f}, {1, 0, 0, 0},
     true},
    // A cube rolled onto an edge along z under a cube pitched onto an edge along x: no
    // face axis separates them, only the cross axis of the two edges (world y).
    {"crossed edges apart", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, Roll(45), {0, 2 * kDiag + 0.02f, 0}, {0.5f, 0.5f, 0.5f},
     Pitch(45), false},
    {"crossed edges meet", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, Roll(45), {0, 2 * kDiag - 0.02f, 0}, {0.5f, 0.5f, 0.5f},
     Pitch(45), true},
    {"corner into corner, diagonal", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, {1, 0, 0, 0}, {0.99f, 0.99f, 0.99f},
     {0.5f, 0.5f, 0.5f}, {1, 0, 0, 0}, true},
    {"corners apart on the diagonal", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, Yaw(45), {1.2f, 0, 1.2f}, {0.5f, 0.5f, 0.5f},
     Yaw(45), false},
};

class BoxesOverlap : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(BoxesOverlap, MatchesTheGeometry) {
  const OverlapCase& c = GetParam();
  EXPECT_EQ(Physics::BoxesOverlap(c.centerA, c.halfA, c.rotA, c.centerB, c.halfB, c.rotB), c.overlap);
  // The test is symmetric: swapping the boxes never changes the answer.
  EXPECT_EQ(Physics::BoxesOverlap(c.centerB, c.halfB, c.rotB, c.centerA, c.halfA, c.rotA), c.overlap);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoxesOverlap, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
