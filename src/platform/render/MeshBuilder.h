// The game's meshes, generated in code: plain vertex and index lists with no GL in sight,
// so that tests can check them and the renderer only uploads them. Every mesh is low-poly
// on purpose (the bright arcade look) and sized like the usual engine primitives.
#pragma once

#include "platform/base/Math.h"
#include "platform/motion/Spline.h"

#include <cstdint>
#include <string_view>
#include <vector>

struct MeshVertex {
  Vector3 position{0, 0, 0};    ///< object space, world units
  Vector3 normal{0, 1, 0};      ///< unit length; flat per face for the faceted look
  Vector3 tint{1, 1, 1};        ///< multiplies the material colour (straps, trims)
  Vector3 hullNormal{0, 1, 0};  ///< unit length, averaged over coincident corners, so
                                ///< the outline hull pushed along it has no cracks
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  ///< triangles, counter-clockwise seen from outside
  Vector3 boundsMin{0, 0, 0};
  Vector3 boundsMax{0, 0, 0};
};

/// Sizes (object space, centred on the origin unless said otherwise):
///   box 1x1x1; wallet 1.1 wide (x), 0.57 high, 0.9 deep (z), resting on y = 0, with a
///   flap, a strap and a clasp at +z; cylinder radius 0.5, height 2; sphere diameter 1;
///   capsule radius 0.5, height 2; plane and water 1x1 at y = 0 facing up (scale them to
///   size); diamond 1 high, 0.8 across; key 1.4 long along x, standing in the XY plane,
///   teeth down; door a 1x1x1 block with panels on its +-x faces (scaled thin along x);
///   hand 1 high pointing +y, flat in XY; arrow 1 long pointing +z, flat in XZ.
/// Throws DataError for an unknown name ("road" is built from a spline instead).
MeshData BuildNamedMesh(std::string_view name);
/// True for the names BuildNamedMesh knows.
bool IsKnownMeshName(std::string_view name);

/// The road: a ribbon with raised kerbs along the samples (world space), `width` world
/// units across. Fewer than two samples give an empty mesh.
MeshData BuildRibbon(const std::vector<SplineComputer::Sample>& samples, float width);

/// Recomputes bounds and the outline normals (hullNormal) from the vertices.
void FinishMesh(MeshData& mesh);
