// Mesh generation. Faces are flat-shaded (each face its own vertices and normal) except on
// round bodies, where smooth normals read better at a small triangle count. Tints carry the
// little details (strap, clasp, trims) that one material per mesh cannot.
#include "platform/render/MeshBuilder.h"

#include "platform/core/Object.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace {

constexpr float kPi = 3.14159265358979f;

class Builder {
 public:
  explicit Builder(MeshData& mesh) : _mesh(mesh) {}

  /// A convex polygon, counter-clockwise seen from outside; flat normal.
  void Face(std::initializer_list<Vector3> points, Vector3 tint = {1, 1, 1}) {
    std::vector<Vector3> p(points);
    Face(p, tint);
  }
  void Face(const std::vector<Vector3>& p, Vector3 tint = {1, 1, 1}) {
    // Newell's method: robust for polygons whose first corners are nearly collinear.
    Vector3 n{0, 0, 0};
    for (std::size_t i = 0; i < p.size(); ++i) {
      const Vector3& a = p[i];
      const Vector3& b = p[(i + 1) % p.size()];
      n.x += (a.y - b.y) * (a.z + b.z);
      n.y += (a.z - b.z) * (a.x + b.x);
      n.z += (a.x - b.x) * (a.y + b.y);
    }
    float len = glm::length(n);
    n = len > 1e-12f ? n / len : Vector3{0, 1, 0};
    auto base = static_cast<std::uint32_t>(_mesh.vertices.size());
    for (const Vector3& q : p) _mesh.vertices.push_back({q, n, tint, n});
    for (std::uint32_t i = 1; i + 1 < p.size(); ++i) {
      _mesh.indices.push_back(base);
      _mesh.indices.push_back(base + i);
      _mesh.indices.push_back(base + i + 1);
    }
  }

  void Box(Vector3 mn, Vector3 mx, Vector3 tint = {1, 1, 1}) {
    Vector3 c[8];
    for (int i = 0; i < 8; ++i) c[i] = {(i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z};
    Face({c[0], c[4], c[6], c[2]}, tint);  // -x
    Face({c[1], c[3], c[7], c[5]}, tint);  // +x
    Face({c[0], c[1], c[5], c[4]}, tint);  // -y
    Face({c[2], c[6], c[7], c[3]}, tint);  // +y
    Face({c[0], c[2], c[3], c[1]}, tint);  // -z
    Face({c[4], c[5], c[7], c[6]}, tint);  // +z
  }

  /// A prism over a convex outline in the XZ plane (its angle growing from +x towards +z), from
  /// y0 up to y1, the top inset by `bevel` (a chamfered top edge).
  void Prism(const std::vector<Vector2>& outline, float y0, float y1, Vector3 tint = {1, 1, 1}, float bevel = 0) {
    std::size_t n = outline.size();
    Vector2 centre{0, 0};
    for (const Vector2& q : outline) centre += q;
    centre /= static_cast<float>(n);
    auto inset = [&](Vector2 q) {
      Vector2 d = q - centre;
      float len = glm::length(d);
      return len > bevel ? centre + d * ((len - bevel) / len) : centre;
    };
    float yb = y1 - bevel;
    std::vector<Vector3> bottom, top;
    for (std::size_t i = 0; i < n; ++i) {
      Vector2 a = outline[i], b = outline[(i + 1) % n];
      Face({{a.x, y0, a.y}, {a.x, yb, a.y}, {b.x, yb, b.y}, {b.x, y0, b.y}}, tint);
      if (bevel > 0) {
        Vector2 ai = inset(a), bi = inset(b);
        Face({{a.x, yb, a.y}, {ai.x, y1, ai.y}, {bi.x, y1, bi.y}, {b.x, yb, b.y}}, tint);
      }
    }
    for (std::size_t i = n; i-- > 0;) bottom.push_back({outline[i].x, y0, outline[i].y});
    for (std::size_t i = 0; i < n; ++i) {
      Vector2 q = bevel > 0 ? inset(outline[i]) : outline[i];
      top.push_back({q.x, y1, q.y});
    }
    // Taken as given, the outline's order faces -y: the bottom keeps it, the top reverses it.
    std::reverse(top.begin(), top.end());
    std::reverse(bottom.begin(), bottom.end());
    Face(top, tint);
    Face(bottom, tint);
  }

  /// A smooth body of revolution about +y: `profile` (radius, y) from bottom to top.
  void Lathe(const std::vector<Vector2>& profile, int segments, Vector3 tint = {1, 1, 1}) {
    auto base = static_cast<std::uint32_t>(_mesh.vertices.size());
    int rows = static_cast<int>(profile.size());
    for (int r = 0; r < rows; ++r) {
      // Profile normal from the neighbours' slope.
      Vector2 prev = profile[std::max(r - 1, 0)], next = profile[std::min(r + 1, rows - 1)];
      Vector2 tangent = next - prev;
      Vector2 pn = glm::length(tangent) > 1e-9f ? Vector2{tangent.y, -tangent.x} / glm::length(tangent) : Vector2{1, 0};
      if (r == 0 && profile[0].x < 1e-6f) pn = {0, -1};
      if (r == rows - 1 && profile[r].x < 1e-6f) pn = {0, 1};
      for (int s = 0; s <= segments; ++s) {
        float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        Vector3 dir{std::cos(a), 0, std::sin(a)};
        Vector3 pos{dir.x * profile[r].x, profile[r].y, dir.z * profile[r].x};
        Vector3 nrm = glm::normalize(Vector3{dir.x * pn.x, pn.y, dir.z * pn.x});
        _mesh.vertices.push_back({pos, nrm, tint, nrm});
      }
    }
    auto stride = static_cast<std::uint32_t>(segments + 1);
    for (int r = 0; r + 1 < rows; ++r) {
      for (int s = 0; s < segments; ++s) {
        std::uint32_t a = base + r * stride + s, b = a + 1, c = a + stride, d = c + 1;
        // Angle grows from +x towards +z, which seen from outside runs clockwise, so the
        // winding takes (a, b, c) reversed.
        _mesh.indices.insert(_mesh.indices.end(), {a, c, b, b, c, d});
      }
    }
  }

 private:
  MeshData& _mesh;
};

std::vector<Vector2> RoundedRect(float halfX, float halfZ, float radius, int cornerSteps) {
  std::vector<Vector2> out;
  const Vector2 centres[4] = {{halfX - radius, halfZ - radius},
                              {-halfX + radius, halfZ - radius},
                              {-halfX + radius, -halfZ + radius},
                              {halfX - radius, -halfZ + radius}};
  for (int c = 0; c < 4; ++c) {
    for (int i = 0; i <= cornerSteps; ++i) {
      float a = (static_cast<float>(c) + static_cast<float>(i) / static_cast<float>(cornerSteps)) * kPi / 2;
      out.push_back(centres[c] + Vector2{std::cos(a), std::sin(a)} * radius);
    }
  }
  return out;
}

std::vector<Vector2> Circle(float radius, int steps, Vector2 centre = {0, 0}) {
  std::vector<Vector2> out;
  for (int i = 0; i < steps; ++i) {
    float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(steps);
    out.push_back(centre + Vector2{std::cos(a), std::sin(a)} * radius);
  }
  return out;
}

void Grid(MeshData& mesh, float size, int cells) {
  float half = size / 2;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) {
      Vector3 p{-half + size * x / cells, 0, -half + size * z / cells};
      mesh.vertices.push_back({p, {0, 1, 0}, {1, 1, 1}, {0, 1, 0}});
    }
  auto stride = static_cast<std::uint32_t>(cells + 1);
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      std::uint32_t a = z * stride + x, b = a + 1, c = a + stride, d = c + 1;
      mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
    }
}

void Wallet(Builder& b) {
  // Body: a rounded slab with a chamfered top, resting on y = 0; then the flap over the
  // back two thirds, a strap across it and a bright clasp at the front.
  b.Prism(RoundedRect(0.55f, 0.45f, 0.13f, 3), 0.0f, 0.44f, {1, 1, 1}, 0.05f);
  b.Prism(RoundedRect(0.52f, 0.3f, 0.11f, 3), 0.38f, 0.55f, {0.86f, 0.86f, 0.86f}, 0.045f);
  b.Box({-0.09f, 0.54f, -0.33f}, {0.09f, 0.565f, 0.33f}, {0.62f, 0.62f, 0.62f});
  b.Box({-0.1f, 0.2f, 0.43f}, {0.1f, 0.38f, 0.48f}, {1.35f, 1.3f, 1.1f});
  // Banknotes peeking out of both sides under the flap: pale paper edges tell a wallet
  // from a box at a glance.
  for (float side : {-1.0f, 1.0f}) {
    const float inner = 0.5f * side, outer = 0.585f * side;
    b.Box({std::min(inner, outer), 0.42f, -0.22f}, {std::max(inner, outer), 0.445f, 0.16f}, {1.6f, 1.7f, 1.5f});
  }
}

void Crown(Builder& b) {
  // A gold band with five points, the points two-sided so the crown reads from any angle.
  const int points = 5;
  const float r = 0.36f, bandTop = 0.2f;
  b.Lathe({{r, 0}, {r, bandTop}}, 20);
  // A floor inside the band: seen from the high camera the crown reads solid, not hollow.
  std::vector<Vector3> floor;
  for (int i = 20; i-- > 0;) {
    const float a = 2 * kPi * static_cast<float>(i) / 20;
    floor.push_back({std::cos(a) * r, 0.04f, std::sin(a) * r});
  }
  b.Face(floor, {0.8f, 0.8f, 0.8f});
  for (int k = 0; k < points; ++k) {
    const float a = 2 * kPi * static_cast<float>(k) / points, half = kPi / points;
    const Vector3 p0{std::cos(a - half) * r, bandTop, std::sin(a - half) * r};
    const Vector3 p1{std::cos(a + half) * r, bandTop, std::sin(a + half) * r};
    const Vector3 tip{std::cos(a) * r * 0.92f, 0.55f, std::sin(a) * r * 0.92f};
    b.Face({p0, tip, p1}, {1.1f, 1.1f, 1.1f});
    b.Face({p1, tip, p0}, {0.85f, 0.85f, 0.85f});
  }
}

void Diamond(Builder& b) {
  const int n = 8;
  auto ring = [&](float r, float y, float phase) {
    std::vector<Vector3> out;
    for (int i = 0; i < n; ++i) {
      float a = 2 * kPi * (static_cast<float>(i) + phase) / n;
      out.push_back({std::cos(a) * r, y, std::sin(a) * r});
    }
    return out;
  };
  auto table = ring(0.22f, 0.5f, 0.5f);
  auto girdle = ring(0.4f, 0.15f, 0);
  Vector3 tip{0, -0.5f, 0};
  // Angles grow from +x to +z, clockwise seen from +y: outward faces list (i+1) first.
  std::vector<Vector3> top;
  for (int i = n; i-- > 0;) top.push_back(table[i]);
  b.Face(top, {1.15f, 1.15f, 1.15f});
  for (int i = 0; i < n; ++i) {
    int j = (i + 1) % n;
    b.Face({girdle[i], table[i], girdle[j]});
    b.Face({girdle[j], table[i], table[j]}, {1.1f, 1.1f, 1.1f});
    b.Face({girdle[i], girdle[j], tip}, {0.8f, 0.8f, 0.8f});
  }
}

void Key(Builder& b, MeshData& mesh) {
  const float t0 = -0.06f, t1 = 0.06f;
  // Built lying in the XZ plane, then stood up (teeth pointing down) so that it reads
  // from a camera looking down at the stage.
  std::size_t first = mesh.vertices.size();
  auto outer = Circle(0.28f, 10, {-0.42f, 0});
  auto inner = Circle(0.14f, 10, {-0.42f, 0});
  for (int i = 0; i < 10; ++i) {
    int j = (i + 1) % 10;
    b.Prism({inner[i], outer[i], outer[j], inner[j]}, t0, t1, {1, 1, 1}, 0.02f);
  }
  b.Box({-0.16f, t0, -0.05f}, {0.7f, t1, 0.05f});
  b.Box({0.42f, t0, 0.05f}, {0.52f, t1, 0.2f});
  b.Box({0.58f, t0, 0.05f}, {0.7f, t1, 0.24f});
  auto stand = [](Vector3 v) { return Vector3{v.x, -v.z, v.y}; };  // +90 degrees about x
  for (std::size_t k = first; k < mesh.vertices.size(); ++k) {
    mesh.vertices[k].position = stand(mesh.vertices[k].position);
    mesh.vertices[k].normal = stand(mesh.vertices[k].normal);
  }
}

void Door(Builder& b) {
  // A unit block (the scenes scale it to a leaf: thin along x) with raised panels on both
  // broad faces.
  b.Box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  for (float side : {-1.0f, 1.0f}) {
    float x0 = std::min(side * 0.5f, side * 0.62f), x1 = std::max(side * 0.5f, side * 0.62f);
    b.Box({x0, 0.06f, -0.4f}, {x1, 0.42f, 0.4f}, {0.84f, 0.84f, 0.84f});
    b.Box({x0, -0.42f, -0.4f}, {x1, -0.06f, 0.4f}, {0.84f, 0.84f, 0.84f});
  }
}

void Hand(Builder& b) {
  const float z0 = -0.06f, z1 = 0.06f;
  b.Box({-0.3f, -0.5f, z0}, {0.22f, 0.05f, z1});       // palm
  b.Box({-0.1f, 0.05f, z0}, {0.08f, 0.5f, z1});        // index finger, pointing up
  b.Box({-0.46f, -0.25f, z0}, {-0.3f, 0.02f, z1});     // thumb
  b.Box({0.08f, -0.02f, z0}, {0.22f, 0.14f, z1}, {0.92f, 0.92f, 0.92f});  // folded fingers
}

void Arrow(Builder& b) {
  b.Box({-0.1f, -0.04f, -0.5f}, {0.1f, 0.04f, 0.1f});
  b.Prism({{0, 0.5f}, {-0.3f, 0.1f}, {0.3f, 0.1f}}, -0.04f, 0.04f);
}

std::vector<Vector2> CapsuleProfile(float radius, float halfLength, int steps) {
  std::vector<Vector2> p;
  for (int i = 0; i <= steps; ++i) {
    float a = -kPi / 2 + (kPi / 2) * static_cast<float>(i) / steps;
    p.push_back({std::cos(a) * radius, -halfLength + std::sin(a) * radius});
  }
  for (int i = 0; i <= steps; ++i) {
    float a = (kPi / 2) * static_cast<float>(i) / steps;
    p.push_back({std::cos(a) * radius, halfLength + std::sin(a) * radius});
  }
  p.front().x = 0;
  p.back().x = 0;
  return p;
}

}  // namespace

void FinishMesh(MeshData& mesh) {
  if (mesh.vertices.empty()) {
    mesh.boundsMin = mesh.boundsMax = {0, 0, 0};
    return;
  }
  mesh.boundsMin = mesh.boundsMax = mesh.vertices[0].position;
  for (const MeshVertex& v : mesh.vertices) {
    mesh.boundsMin = glm::min(mesh.boundsMin, v.position);
    mesh.boundsMax = glm::max(mesh.boundsMax, v.position);
  }
  // Corners that share a position share one hull direction: the average of their normals.
  std::map<std::tuple<long, long, long>, Vector3> sums;
  auto key = [](Vector3 p) {
    return std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f));
  };
  for (const MeshVertex& v : mesh.vertices) sums[key(v.position)] += v.normal;
  for (MeshVertex& v : mesh.vertices) {
    Vector3 s = sums[key(v.position)];
    float len = glm::length(s);
    v.hullNormal = len > 1e-6f ? s / len : v.normal;
  }
}

bool IsKnownMeshName(std::string_view name) {
  static const std::array<std::string_view, 14> kNames = {"box", "wallet", "cylinder", "sphere", "capsule",
                                                           "plane", "diamond", "key", "door", "hand",
                                                           "arrow", "water", "cube", "crown"};
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

MeshData BuildNamedMesh(std::string_view name) {
  MeshData mesh;
  Builder b(mesh);
  if (name == "box" || name == "cube") {
    b.Box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  } else if (name == "wallet") {
    Wallet(b);
  } else if (name == "cylinder") {
    auto outline = Circle(0.5f, 16);
    // Smooth sides, flat caps.
    b.Lathe({{0.5f, -1}, {0.5f, 1}}, 16);
    std::vector<Vector3> top, bottom;
    for (const Vector2& q : outline) bottom.push_back({q.x, -1, q.y});
    for (auto it = outline.rbegin(); it != outline.rend(); ++it) top.push_back({it->x, 1, it->y});
    b.Face(top);
    b.Face(bottom);
  } else if (name == "sphere") {
    std::vector<Vector2> profile;
    for (int i = 0; i <= 10; ++i) {
      float a = -kPi / 2 + kPi * static_cast<float>(i) / 10;
      profile.push_back({std::cos(a) * 0.5f, std::sin(a) * 0.5f});
    }
    profile.front().x = profile.back().x = 0;
    b.Lathe(profile, 16);
  } else if (name == "capsule") {
    b.Lathe(CapsuleProfile(0.5f, 0.5f, 5), 16);
  } else if (name == "plane") {
    Grid(mesh, 1, 4);
  } else if (name == "water") {
    Grid(mesh, 1, 48);
  } else if (name == "diamond") {
    Diamond(b);
  } else if (name == "key") {
    Key(b, mesh);
  } else if (name == "door") {
    Door(b);
  } else if (name == "hand") {
    Hand(b);
  } else if (name == "arrow") {
    Arrow(b);
  } else if (name == "crown") {
    Crown(b);
  } else {
    throw DataError("unknown mesh \"" + std::string(name) +
                    "\": use box, wallet, cylinder, sphere, capsule, plane, diamond, key, door, hand, arrow, crown, "
                    "water or road");
  }
  FinishMesh(mesh);
  return mesh;
}

MeshData BuildRibbon(const std::vector<SplineComputer::Sample>& samples, float width) {
  MeshData mesh;
  if (samples.size() < 2) return mesh;
  Builder b(mesh);
  const float half = width / 2, kerb = std::max(0.2f, width * 0.06f), kerbHeight = 0.14f, depth = 0.6f;
  // Cross-section, left to right: outer wall, kerb top, inner wall, road, and mirrored.
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    const auto& s0 = samples[i];
    const auto& s1 = samples[i + 1];
    auto at = [](const SplineComputer::Sample& s, float across, float up) {
      return s.position + s.right * across + s.up * up;
    };
    bool stripe = (i / 2) % 2 == 0;
    Vector3 kerbTint = stripe ? Vector3{1.45f, 1.45f, 1.45f} : Vector3{0.7f, 0.7f, 0.7f};
    // Road surface.
    b.Face({at(s0, -half, 0), at(s1, -half, 0), at(s1, half, 0), at(s0, half, 0)});
    // Centre dashes, slightly raised so they never fight the surface.
    if (stripe)
      b.Face({at(s0, -0.08f, 0.01f), at(s1, -0.08f, 0.01f), at(s1, 0.08f, 0.01f), at(s0, 0.08f, 0.01f)},
             {1.8f, 1.8f, 1.8f});
    for (float side : {-1.0f, 1.0f}) {
      float inner = side * half, outer = side * (half + kerb);
      auto quad = [&](float a0, float h0, float a1, float h1, Vector3 tint) {
        // Ordered so that the face points up or away from the wall's solid side; the right
        // kerb mirrors the left one.
        if (side < 0)
          b.Face({at(s0, a0, h0), at(s0, a1, h1), at(s1, a1, h1), at(s1, a0, h0)}, tint);
        else
          b.Face({at(s0, a1, h1), at(s0, a0, h0), at(s1, a0, h0), at(s1, a1, h1)}, tint);
      };
      quad(inner, 0, inner, kerbHeight, {0.8f, 0.8f, 0.8f});    // inner wall
      quad(inner, kerbHeight, outer, kerbHeight, kerbTint);       // kerb top
      quad(outer, kerbHeight, outer, -depth, {0.6f, 0.6f, 0.6f}); // outer wall
    }
  }
  FinishMesh(mesh);
  return mesh;
}
