// The generated meshes, checked without a GL context: valid indices, unit normals that
// agree with each triangle's winding (outward, so back-face culling keeps the right side),
// closed bodies of positive volume, and the sizes the scene files rely on.
#include "platform/core/Object.h"
#include "platform/render/MeshBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct MeshCase {
  const char* name;
  // Decides whether the volume check runs. On an open sheet the signed sum depends on where the
  // origin lies, so its sign would prove nothing.
  bool closed;
  Vector3 min, max;  // expected bounds, within 0.05
};

// Each name is passed to BuildNamedMesh and also becomes the test's name suffix, so it must be
// unique and hold only characters GoogleTest accepts there.
const MeshCase kMeshes[] = {
    {"box", true, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {"wallet", true, {-0.55f, 0, -0.45f}, {0.55f, 0.57f, 0.48f}},
    {"cylinder", true, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    {"sphere", true, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {"capsule", true, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    {"plane", false, {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
    {"water", false, {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
    {"diamond", true, {-0.4f, -0.5f, -0.4f}, {0.4f, 0.5f, 0.4f}},
    {"key", true, {-0.7f, -0.24f, -0.06f}, {0.7f, 0.28f, 0.06f}},
    {"door", true, {-0.62f, -0.5f, -0.5f}, {0.62f, 0.5f, 0.5f}},
    {"hand", true, {-0.46f, -0.5f, -0.06f}, {0.22f, 0.5f, 0.06f}},
    {"arrow", true, {-0.3f, -0.04f, -0.5f}, {0.3f, 0.04f, 0.5f}},
    {"crown", false, {-0.36f, 0, -0.36f}, {0.36f, 0.55f, 0.36f}},
};

class NamedMesh : public ::testing::TestWithParam<MeshCase> {};

TEST_P(NamedMesh, IndicesNormalsWindingAndSize) {
  const MeshCase& c = GetParam();
  MeshData mesh = BuildNamedMesh(c.name);
  ASSERT_FALSE(mesh.vertices.empty());
  // Together with the range check on the next line this must stop the test on failure: the loops
  // below read three indices at a time and use them unchecked.
  ASSERT_EQ(mesh.indices.size() % 3, 0u);
  for (std::uint32_t i : mesh.indices) ASSERT_LT(i, mesh.vertices.size());
  for (const MeshVertex& v : mesh.vertices) {
    EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::length(v.hullNormal), 1.0f, 1e-4f);
  }
  double volume = 0;
  int checked = 0;
  for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
    const MeshVertex& a = mesh.vertices[mesh.indices[t]];
    const MeshVertex& b = mesh.vertices[mesh.indices[t + 1]];
    const MeshVertex& d = mesh.vertices[mesh.indices[t + 2]];
    Vector3 face = glm::cross(b.position - a.position, d.position - a.position);
    // Signed volume of the tetrahedron between the origin and this triangle. Over a closed surface
    // wound outwards the terms add up to the enclosed volume, wherever the origin lies; wound
    // inwards, the sum is negative.
    volume += glm::dot(a.position, glm::cross(b.position, d.position)) / 6.0;
    // The cross product's length is twice the triangle's area. Normalizing one of nearly zero
    // length would give NaN or noise, so such triangles skip the winding check.
    if (glm::length(face) < 1e-7f) continue;  // the poles of round bodies
    Vector3 n = glm::normalize(face);
    // A positive dot product allows up to 90 degrees between face and vertex normal, which leaves
    // room for smooth shading but fails on a flipped triangle.
    for (const MeshVertex* v : {&a, &b, &d}) EXPECT_GT(glm::dot(n, v->normal), 0.0f) << c.name << " triangle " << t / 3;
    ++checked;
  }
  // Keeps a mesh made only of degenerate triangles from passing without one winding check.
  EXPECT_GT(checked, 0);
  if (c.closed) {
    EXPECT_GT(volume, 0.0) << c.name << " winds inwards";
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(mesh.boundsMin[k], c.min[k], 0.05f) << c.name << " axis " << k;
    EXPECT_NEAR(mesh.boundsMax[k], c.max[k], 0.05f) << c.name << " axis " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(AllNames, NamedMesh, ::testing::ValuesIn(kMeshes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeshBuilder, BoxHasTheVolumeOfAUnitCube) {
  MeshData mesh = BuildNamedMesh("box");
  double volume = 0;
  // Each face of the cube lies 0.5 from the origin and has area 1, so it adds 0.5 * 1 / 3 = 1/6;
  // the six faces make 1.
  for (std::size_t t = 0; t < mesh.indices.size(); t += 3)
    volume += glm::dot(mesh.vertices[mesh.indices[t]].position,
                       glm::cross(mesh.vertices[mesh.indices[t + 1]].position,
                                  mesh.vertices[mesh.indices[t + 2]].position)) /
              6.0;
  EXPECT_NEAR(volume, 1.0, 1e-5);
}

TEST(MeshBuilder, HullNormalsAgreeAtSharedCorners) {
  // The outline hull must not crack at hard edges: every copy of a corner moves alike.
  MeshData mesh = BuildNamedMesh("box");
  // Copies of a corner are found by position, because their shading normals may differ at a hard
  // edge.
  for (const MeshVertex& v : mesh.vertices)
    for (const MeshVertex& w : mesh.vertices)
      if (glm::length(v.position - w.position) < 1e-6f) {
        EXPECT_LT(glm::length(v.hullNormal - w.hullNormal), 1e-5f);
      }
  // A cube corner's hull direction is the diagonal.
  EXPECT_NEAR(std::fabs(mesh.vertices[0].hullNormal.x), 1 / std::sqrt(3.0f), 1e-4f);
}

TEST(MeshBuilder, UnknownNameIsADataErrorNamingIt) {
  try {
    BuildNamedMesh("teapot");
    // Reached only if nothing was thrown; an exception of another type escapes the handler and
    // GoogleTest reports it as a failure.
    FAIL() << "no error";
  } catch (const DataError& error) {
    EXPECT_NE(std::string(error.what()).find("teapot"), std::string::npos);
  }
  EXPECT_FALSE(IsKnownMeshName("teapot"));
  EXPECT_FALSE(IsKnownMeshName("road"));  // built from a spline, not by name
  EXPECT_TRUE(IsKnownMeshName("wallet"));
}

// Samples run along +z at x = 3, y = 1, away from the origin, so a ribbon that ignored the sample
// position would show up in the bounds.
std::vector<SplineComputer::Sample> StraightRoad(int count, float step) {
  std::vector<SplineComputer::Sample> samples;
  for (int i = 0; i < count; ++i) {
    SplineComputer::Sample s;
    s.position = {3, 1, static_cast<float>(i) * step};
    // Runs from 0 to 1: with 11 samples, number 5 gets 0.5. A single sample would divide 0 by 0,
    // hence the guard.
    s.percent = count > 1 ? static_cast<double>(i) / (count - 1) : 0;
    samples.push_back(s);
  }
  return samples;
}

TEST(MeshBuilder, RibbonFollowsTheSamplesWithTheRoadFacingUp) {
  MeshData road = BuildRibbon(StraightRoad(11, 1), 4);
  ASSERT_FALSE(road.indices.empty());
  for (std::uint32_t i : road.indices) ASSERT_LT(i, road.vertices.size());
  EXPECT_NEAR(road.boundsMin.z, 0, 1e-4f);
  EXPECT_NEAR(road.boundsMax.z, 10, 1e-4f);
  // Centred on the samples: 2 to either side plus the kerbs, never further.
  EXPECT_NEAR(road.boundsMin.x + road.boundsMax.x, 6, 1e-4f);
  // Width 4 around x = 3 puts the road's edge at 5; the kerb has to reach beyond that, but by less
  // than 0.6.
  EXPECT_GT(road.boundsMax.x, 5);
  EXPECT_LT(road.boundsMax.x, 5.6f);
  int upward = 0;
  for (std::size_t t = 0; t < road.indices.size(); t += 3) {
    const MeshVertex& a = road.vertices[road.indices[t]];
    const MeshVertex& b = road.vertices[road.indices[t + 1]];
    const MeshVertex& d = road.vertices[road.indices[t + 2]];
    // Degenerate triangles are not skipped here: one would normalize to NaN and fail the
    // comparison below.
    Vector3 n = glm::normalize(glm::cross(b.position - a.position, d.position - a.position));
    EXPECT_GT(glm::dot(n, a.normal), 0.0f);
    // Faces at the road's height over its width point up.
    float centreX = (a.position.x + b.position.x + d.position.x) / 3;
    // Selects the road surface: all three corners at the samples' height and the triangle's centre
    // less than half the width from the middle line.
    if (std::fabs(a.position.y - 1) < 1e-4f && std::fabs(b.position.y - 1) < 1e-4f && std::fabs(d.position.y - 1) < 1e-4f &&
        std::fabs(centreX - 3) < 2) {
      EXPECT_GT(n.y, 0.99f);
      ++upward;
    }
  }
  // Without this, a ribbon with no triangle at road height would pass, since the check inside the
  // loop would not run.
  EXPECT_GT(upward, 0);
}

TEST(MeshBuilder, RibbonOfFewerThanTwoSamplesIsEmpty) {
  // No samples, or only one, leave no stretch to span; the builder must return an empty mesh
  // instead of failing.
  EXPECT_TRUE(BuildRibbon({}, 4).vertices.empty());
  EXPECT_TRUE(BuildRibbon(StraightRoad(1, 1), 4).indices.empty());
}

}  // namespace
