// The GL renderer: draws a frame's RenderList in a fixed order: sky, opaque meshes with
// outlines, blob shadows, transparent meshes, lines, particles, world labels, screen
// canvases, GUI labels. What to draw is decided already; here is only how.
// Coordinates are the engine's: +z forward, +y up, +x right as seen by a camera looking
// along its forward axis (a left-handed view, so generated meshes wind clockwise on screen).
//
// [SECTION] shaders   [SECTION] batch   [SECTION] meshes   [SECTION] world
// [SECTION] canvas    [SECTION] text
#include "platform/sdl/GlRenderer.h"

#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"
#include "platform/motion/Spline.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/UI.h"
#include "platform/sdl/GlHeaders.h"
#include "platform/sdl/GlyphAtlas.h"
#include "platform/sdl/LabelCulling.h"
#include "platform/render/MeshBuilder.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

// [SECTION] shaders -------------------------------------------------------------------------

// Lighting runs per vertex: the meshes are faceted (a normal per face), so per-pixel
// lighting would look the same and cost several times more in a software rasteriser.
// Only the floor tiles and the water's ripples are worked out per pixel, each in a
// program of its own (SURFACE, set when compiled: 0 plain, 1 tiled floor, 2 water): a
// software rasteriser runs both sides of a per-pixel branch, so one shared shader made
// every wallet pixel pay for the water's sines.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aTint;
layout(location = 3) in vec3 aHull;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform float uOutline;
uniform float uTime;
uniform vec4 uColor;
uniform float uLit;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec3 vColor;
#if SURFACE != 0
out vec3 vWorld;
#endif
#if SURFACE == 1
out float vUp;
#endif
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vec3 N = normalize(uNormalMat * aNormal);
#if SURFACE == 2
  float a = world.x * 0.55 + uTime * 1.4;
  float b = world.z * 0.7 - uTime * 1.1;
  world.y += sin(a) * 0.07 + sin(b) * 0.06;
  N = normalize(vec3(-0.0385 * cos(a), 1.0, -0.042 * cos(b)));
#endif
  if (uOutline > 0.0) world.xyz += normalize(uNormalMat * aHull) * uOutline;
  vec3 base = min(uColor.rgb * aTint, vec3(1.0));
  vec3 c = base;
  vec3 V = normalize(uCameraPos - world.xyz);
  if (uLit > 0.5) {
    vec3 L = -uLightDir;
    // Wrapped diffuse and a sky/ground ambient: soft, bright, no black sides, and a lit
    // top face that keeps its colour instead of burning out to white.
    float wrap = clamp((dot(N, L) + 0.3) / 1.3, 0.0, 1.0);
    float hemi = N.y * 0.5 + 0.5;
    vec3 ambient = uAmbient * mix(0.72, 0.95, hemi);
    vec3 H = normalize(L + V);
    float highlight = pow(max(dot(N, H), 0.0), 48.0) * 0.12;
    float rim = pow(1.0 - max(dot(N, V), 0.0), 3.0) * 0.08;
    c = base * (ambient + uLightColor * wrap * 0.5) + uLightColor * highlight + vec3(rim);
  }
#if SURFACE == 2
  float fres = pow(1.0 - max(dot(N, V), 0.0), 2.0);
  float swell = sin(world.x * 0.35 + uTime * 0.8) * sin(world.z * 0.27 - uTime * 0.6);
  c *= 0.93 + 0.07 * swell;
  c = mix(c, vec3(0.9, 0.96, 1.0), fres * 0.4);
#endif
  float d = length(uCameraPos - world.xyz);
  float f = clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
  vColor = mix(c, uFogColor, f * f);
#if SURFACE != 0
  vWorld = world.xyz;
#endif
#if SURFACE == 1
  vUp = N.y;
#endif
  gl_Position = uViewProj * world;
}
)";

// The colour arrives from the vertex stage already lit and fogged, so this stage adds just what
// varies inside a triangle. On a tiled floor, alternate cells are darkened by 3.5%: with uTile =
// 2, the point x = 3, z = 1 falls in cell (1, 0), whose sum is odd, so its colour is multiplied by
// 0.965. GLSL's mod follows floor, so the checker continues unbroken across negative coordinates.
// The step on vUp keeps the pattern off side faces.
const char* kMeshFragment = R"(
uniform vec4 uColor;
uniform float uTime;
uniform float uTile;
in vec3 vColor;
#if SURFACE != 0
in vec3 vWorld;
#endif
#if SURFACE == 1
in float vUp;
#endif
out vec4 fragColor;
void main() {
  vec3 c = vColor;
#if SURFACE == 1
  // Big floors get faint tiles on their tops: they show the motion and the distance.
  vec2 cell = floor(vWorld.xz / uTile);
  c *= 1.0 - 0.035 * mod(cell.x + cell.y, 2.0) * step(0.7, vUp);
#elif SURFACE == 2
  // Thin moving highlight streaks rather than dots: reads as ripples at any distance.
  float s = sin(vWorld.x * 1.1 + sin(vWorld.z * 0.6 + uTime * 0.9) * 1.8 + uTime * 1.2);
  c += vec3(smoothstep(0.985, 1.0, s) * (0.5 + 0.5 * sin(vWorld.z * 2.1 + uTime)) * 0.22);
#endif
  fragColor = vec4(c, uColor.a);
}
)";

// Passes the corners through unlit; positions may be world units, pixels or device coordinates,
// depending on the matrix last given to Begin. The five attribute locations must match the order
// and sizes of BatchVertex, which the constructor turns into byte offsets.
const char* kBatchVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aColor2;
layout(location = 4) in vec4 aParams;
uniform mat4 uProj;
out vec2 vUV;
out vec4 vColor;
out vec4 vColor2;
out vec4 vParams;
void main() {
  vUV = aUV;
  vColor = aColor;
  vColor2 = aColor2;
  vParams = aParams;
  gl_Position = uProj * vec4(aPos, 1.0);
}
)";

// One program per shape kind (KIND, set when compiled: a software rasteriser pays for
// every branch of a shared shader): 0 flat, 1 soft disc, 2 rounded box (uv = offset from the centre, params
// yz = half size, w = corner radius, color2.r = extra blur), 3 glyph (params y = outline
// width in field units, color2 = outline colour), 4 diamond, 5 pointing hand, 6 blob, 7 icon
// (uv -1..1, params y = icon number, z = rotation in radians).
const char* kBatchFragment = R"(
uniform sampler2D uAtlas;
in vec2 vUV;
in vec4 vColor;
in vec4 vColor2;
in vec4 vParams;
out vec4 fragColor;
float sdRoundBox(vec2 p, vec2 b, float r) {
  vec2 q = abs(p) - b + vec2(r);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float sdCapsule(vec2 p, vec2 a, vec2 b, float r) {
  vec2 pa = p - a, ba = b - a;
  float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
  return length(pa - ba * h) - r;
}
float sdHand(vec2 p) {
  float d = sdCapsule(p, vec2(-0.05, 0.05), vec2(-0.05, 0.78), 0.16);
  d = min(d, sdRoundBox(p - vec2(0.1, -0.42), vec2(0.36, 0.36), 0.2));
  d = min(d, sdCapsule(p, vec2(-0.3, -0.32), vec2(-0.55, -0.02), 0.13));
  d = min(d, sdCapsule(p, vec2(0.2, -0.08), vec2(0.2, 0.1), 0.13));
  d = min(d, sdCapsule(p, vec2(0.43, -0.14), vec2(0.43, 0.0), 0.12));
  return d;
}
float sdTri(vec2 p, vec2 p0, vec2 p1, vec2 p2) {
  vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
  vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
  vec2 pq0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
  vec2 pq1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
  vec2 pq2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
  float s = sign(e0.x * e2.y - e0.y * e2.x);
  vec2 d = min(min(vec2(dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                   vec2(dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
               vec2(dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
  return -sqrt(d.x) * sign(d.y);
}
float sdArc(vec2 p, float radius, float width, float halfAngle) {
  float ring = abs(length(p) - radius) - width;
  float a = abs(atan(p.y, p.x));
  return max(ring, (a - halfAngle) * radius);
}
float sdSpeaker(vec2 p) {
  float d = sdRoundBox(p - vec2(-0.52, 0.0), vec2(0.16, 0.2), 0.04);
  d = min(d, sdTri(p, vec2(-0.44, -0.2), vec2(-0.44, 0.2), vec2(0.0, 0.55)));
  d = min(d, sdTri(p, vec2(-0.44, -0.2), vec2(0.0, 0.55), vec2(0.0, -0.55)));
  return d;
}
float sdPhone(vec2 p) {
  return max(sdRoundBox(p, vec2(0.27, 0.5), 0.1), -sdRoundBox(p - vec2(0.0, 0.03), vec2(0.17, 0.34), 0.03));
}
float sdIcon(vec2 p, int icon) {
  if (icon == 0) {  // pause
    return min(sdRoundBox(p - vec2(-0.3, 0.0), vec2(0.15, 0.56), 0.08), sdRoundBox(p - vec2(0.3, 0.0), vec2(0.15, 0.56), 0.08));
  }
  if (icon == 1) {  // restart: a ring open at the upper right, its end an arrow into the gap
    float a = atan(p.y, p.x);
    float ring = abs(length(p) - 0.52) - 0.13;
    if (a > 0.3 && a < 1.6) ring = 1.0;
    vec2 e = 0.52 * vec2(cos(0.3), sin(0.3));
    vec2 n = vec2(cos(0.3), sin(0.3)), t = vec2(-sin(0.3), cos(0.3));
    return min(ring, sdTri(p, e + n * 0.3, e - n * 0.3, e + t * 0.36));
  }
  if (icon == 2) {  // speaker with its sound waves
    float d = sdSpeaker(p);
    d = min(d, sdArc(p - vec2(0.0, 0.0), 0.36, 0.07, 0.75));
    d = min(d, sdArc(p - vec2(0.0, 0.0), 0.64, 0.07, 0.75));
    return d;
  }
  if (icon == 3) {  // speaker, struck out
    float d = sdSpeaker(p);
    d = min(d, sdCapsule(p, vec2(0.28, -0.3), vec2(0.82, 0.3), 0.085));
    d = min(d, sdCapsule(p, vec2(0.28, 0.3), vec2(0.82, -0.3), 0.085));
    return d;
  }
  if (icon == 4 || icon == 5) {  // vibration: a phone between buzz lines (5: struck through)
    float d = sdPhone(p);
    if (icon == 4) {
      d = min(d, sdCapsule(vec2(abs(p.x), p.y), vec2(0.5, -0.24), vec2(0.5, 0.24), 0.065));
      d = min(d, sdCapsule(vec2(abs(p.x), p.y), vec2(0.72, -0.14), vec2(0.72, 0.14), 0.065));
    } else {
      d = min(d, sdCapsule(p, vec2(-0.7, -0.7), vec2(0.7, 0.7), 0.085));
    }
    return d;
  }
  // 6: an arrow pointing along +x
  float d = sdCapsule(p, vec2(-0.7, 0.0), vec2(0.1, 0.0), 0.17);
  return min(d, sdTri(p, vec2(0.05, 0.55), vec2(0.05, -0.55), vec2(0.8, 0.0)));
}
void main() {
  vec4 c = vColor;
#if KIND == 1
  c.a *= 1.0 - smoothstep(0.35, 1.0, length(vUV));
#elif KIND == 2
  float d = sdRoundBox(vUV, vParams.yz, vParams.w);
  float aa = max(fwidth(d), 1e-4) * 0.75 + vColor2.r;
  c.a *= 1.0 - smoothstep(-aa, aa, d);
#elif KIND == 3
  float dist = texture(uAtlas, vUV).r;
  float w = max(fwidth(dist), 1e-4) * 0.7;
  float fill = smoothstep(0.5 - w, 0.5 + w, dist);
  float ow = vParams.y;
  if (ow > 0.0) {
    float o = smoothstep(0.5 - ow - w, 0.5 - ow + w, dist);
    c = vec4(mix(vColor2.rgb, vColor.rgb, fill), mix(vColor2.a * o, vColor.a, fill));
  } else {
    c.a *= fill;
  }
#elif KIND == 4
  vec2 q = abs(vUV) / max(vParams.yz, vec2(1e-4));
  float d = (q.x + q.y - 1.0) * min(vParams.y, vParams.z) * 0.7;
  float aa = max(fwidth(d), 1e-4) * 0.75;
  c.a *= 1.0 - smoothstep(-aa, aa, d);
#elif KIND == 5
  float d = sdHand(vUV);
  float aa = max(fwidth(d), 1e-4) * 0.75;
  float fill = 1.0 - smoothstep(-aa, aa, d);
  float rim = 1.0 - smoothstep(-aa, aa, d - 0.08);
  c = vec4(mix(vColor2.rgb, vColor.rgb, fill), max(fill * vColor.a, rim * vColor2.a));
#elif KIND == 6
  c.a *= 1.0 - smoothstep(0.45, 1.0, length(vUV));
#elif KIND == 7
  float ca = cos(vParams.z), sa = sin(vParams.z);
  vec2 q = vec2(ca * vUV.x + sa * vUV.y, -sa * vUV.x + ca * vUV.y);
  float d = sdIcon(q, int(vParams.y + 0.5));
  float aa = max(fwidth(d), 1e-4) * 0.75;
  c.a *= 1.0 - smoothstep(-aa, aa, d);
#endif
  // No discard: nothing here writes depth, and a shader without discard keeps the
  // software rasteriser's early depth test.
  fragColor = c;
}
)";

// Returns a shader name the caller owns. On failure the shader is deleted first and the driver's
// log goes into the exception, so the constructor fails with the reason rather than leaving a
// renderer that draws nothing.
GLuint Compile(GLenum type, const std::string& source, const char* what) {
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {0};
    glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    glDeleteShader(shader);
    throw std::runtime_error(std::string("the ") + what + " shader does not compile: " + log);
  }
  return shader;
}

// The prologue goes in front of both sources because it holds the #version line, which GLSL wants
// before anything else; per-variant defines such as SURFACE and KIND therefore belong at the front
// of `vertex` or `fragment`, not before the prologue.
GLuint Link(const std::string& prologue, const char* vertex, const char* fragment, const char* what) {
  GLuint vs = Compile(GL_VERTEX_SHADER, prologue + vertex, what);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, prologue + fragment, what);
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting an attached shader only marks it: GL keeps it until the program itself goes, so
  // deleting the program later is all the clean-up that is left, on the failure path below as
  // well.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {0};
    glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
    glDeleteProgram(program);
    throw std::runtime_error(std::string("the ") + what + " shaders do not link: " + log);
  }
  return program;
}

/// A run of a mesh's index list whose triangles lie in one patch of the mesh.
struct MeshChunk {
  GLsizei first = 0, count = 0;  // in indices
  Vector3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
};

// Plain GL names without a destructor: a copy shares the same buffers, so exactly one owner may
// pass it to Release. A zero `vao` means nothing was uploaded yet, which RoadFor relies on.
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  Vector3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
  std::vector<MeshChunk> chunks;  // set for meshes drawn patch by patch (the water)
};

/// Sorts the triangles of a flat mesh into a grid of patches over its XZ extent and
/// returns the patches' index runs, so that the patches out of sight can be left out.
std::vector<MeshChunk> ChunkTriangles(MeshData& data, int cells) {
  // One bucket per patch, row by row along z. With this order, patches next to each other in x
  // usually end up next to each other in the index list too, which lets DrawMesh join them into
  // one draw call.
  std::vector<std::vector<std::uint32_t>> buckets(static_cast<std::size_t>(cells * cells));
  // The tiny minimum keeps the divisions below from dividing by zero when the mesh has no extent
  // along an axis.
  const Vector3 size = glm::max(data.boundsMax - data.boundsMin, Vector3{1e-6f, 1e-6f, 1e-6f});
  for (std::size_t t = 0; t + 2 < data.indices.size(); t += 3) {
    // A triangle goes whole to the patch that holds its centre, so it is drawn once, though its
    // corners may stick out into the neighbouring patch.
    Vector3 centre = (data.vertices[data.indices[t]].position + data.vertices[data.indices[t + 1]].position +
                      data.vertices[data.indices[t + 2]].position) / 3.0f;
    // With 24 cells over x from -60 to 60, a centre at x = 0 gives 0.5 * 24 = cell 12. A centre
    // right on the far edge would give 24, one past the end, which the clamp brings back to 23.
    int cx = std::clamp(static_cast<int>((centre.x - data.boundsMin.x) / size.x * static_cast<float>(cells)), 0, cells - 1);
    int cz = std::clamp(static_cast<int>((centre.z - data.boundsMin.z) / size.z * static_cast<float>(cells)), 0, cells - 1);
    auto& bucket = buckets[static_cast<std::size_t>(cz * cells + cx)];
    bucket.insert(bucket.end(), data.indices.begin() + static_cast<std::ptrdiff_t>(t),
                  data.indices.begin() + static_cast<std::ptrdiff_t>(t + 3));
  }
  std::vector<MeshChunk> chunks;
  // The index list is rebuilt in bucket order, so each patch becomes one contiguous run. The
  // caller must therefore upload the data after this call, or the runs would point at the wrong
  // triangles.
  data.indices.clear();
  for (const auto& bucket : buckets) {
    if (bucket.empty()) continue;
    MeshChunk chunk;
    chunk.first = static_cast<GLsizei>(data.indices.size());
    chunk.count = static_cast<GLsizei>(bucket.size());
    // Starts inside out so that the first vertex sets both ends. The bounds come from the
    // vertices, not from the grid cell, because triangles may reach over the cell's border and
    // would otherwise vanish while still partly in view.
    chunk.boundsMin = Vector3{1e30f, 1e30f, 1e30f};
    chunk.boundsMax = Vector3{-1e30f, -1e30f, -1e30f};
    for (std::uint32_t i : bucket) {
      chunk.boundsMin = glm::min(chunk.boundsMin, data.vertices[i].position);
      chunk.boundsMax = glm::max(chunk.boundsMax, data.vertices[i].position);
    }
    data.indices.insert(data.indices.end(), bucket.begin(), bucket.end());
    chunks.push_back(chunk);
  }
  return chunks;
}

// Copies the mesh into static GL buffers; `data` is not needed afterwards. The patches are not
// filled in here: MeshFor adds them for the water, and a mesh without them is drawn whole.
GpuMesh Upload(const MeshData& data) {
  GpuMesh m;
  m.indexCount = static_cast<GLsizei>(data.indices.size());
  m.boundsMin = data.boundsMin;
  m.boundsMax = data.boundsMax;
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ibo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  // The index buffer's binding is recorded in the bound vertex array, so DrawMesh needs to bind
  // nothing but `vao`. This is also why the vertex array must be bound before this line.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
  // Locations 0 to 3 are position, normal, tint and hull normal, as declared in the mesh vertex
  // shader; a change on either side has to be made on the other.
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, tint)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, hullNormal)));
  // Unbound so that a later index buffer binding cannot replace the one recorded in this mesh.
  glBindVertexArray(0);
  return m;
}

// Needs the GL context to be current. Resetting the struct makes a second call harmless, since
// zero names are skipped.
void Release(GpuMesh& m) {
  if (m.vao) glDeleteVertexArrays(1, &m.vao);
  if (m.vbo) glDeleteBuffers(1, &m.vbo);
  if (m.ibo) glDeleteBuffers(1, &m.ibo);
  m = GpuMesh{};
}

// Seventeen floats without gaps, 68 bytes: the attribute loop in the constructor walks them as 3 +
// 2 + 4 + 4 + 4. Reordering or adding a field means changing that loop and the batch vertex shader
// with it.
struct BatchVertex {
  float x, y, z;
  float u, v;
  float r, g, b, a;
  float r2, g2, b2, a2;
  float kind, p1, p2, p3;
};

// The largest batch that 16-bit indices can address: 16384 quads have 65536 vertices, the last of
// which is number 65535. A bigger value would make the indices wrap around.
constexpr int kMaxBatchQuads = 16384;

const int kWaterMesh = MeshName::IdOf("water");

}  // namespace

struct GlRenderer::Impl {
  RendererOptions options;
  // Must equal the number of KIND variants in the batch fragment shader (0 to 7), as one program
  // is linked for each.
  static constexpr int kKinds = 8;
  static constexpr int kSurfaces = 3;  // plain, tiled floor, water
  GLuint meshPrograms[kSurfaces] = {};
  // Lets DrawMesh skip a program switch while the surface stays the same. Flush puts a batch
  // program in use without touching this value, so SetupMeshProgram has to run again before meshes
  // are drawn after any batch.
  int meshSurface = -1;  // the mesh program in use, -1 for none
  GLuint batchPrograms[kKinds] = {};
  GLint batchProjs[kKinds] = {};
  GLint batchAtlases[kKinds] = {};
  // The shape kind of the quads now waiting in `batch`; a batch holds a single kind because each
  // kind has its own program.
  int batchKind = 0;
  Matrix4 batchProjection{1};
  GLuint batchVao = 0, batchVbo = 0, batchIbo = 0, atlasTexture = 0;
  std::unique_ptr<GlyphAtlas> atlas;
  // Owns the named meshes until the destructor. Entries keep their address when the map grows, and
  // that is what allows `meshById` to hold plain pointers to them.
  std::unordered_map<std::string, GpuMesh> meshes;
  // By mesh number (MeshName::Id): looked up once, null for a name with no mesh.
  struct MeshSlot {
    const GpuMesh* mesh = nullptr;
    bool looked = false;
  };
  std::vector<MeshSlot> meshById;
  struct RoadCache {
    std::shared_ptr<const RoadShape> shape;  // held, so that its address names only it
    GpuMesh mesh;
    long long lastFrame = 0;
  };
  std::unordered_map<const RoadShape*, RoadCache> roads;
  std::unordered_set<std::string> warned;

  // Uniform locations, one set per mesh program.
  struct MeshUniforms {
    // A uniform that a variant does not use gets location -1, and GL ignores writes to that, so
    // the same code can set every variant's values. The constructor fills this struct by position,
    // so the order here must match the list there.
    GLint model, viewProj, normalMat, outline, time, color, lit, lightDir, lightColor, ambient, cameraPos, fogColor,
        fog, tile;
  } mus[kSurfaces]{};

  // Borrowed from the caller for the length of DrawWorld and null outside it; the world and canvas
  // passes and the occlusion tests read it, so they cannot be used from DrawGui or DrawErrorPanel.
  const RenderList* list = nullptr;  // the one being drawn
  // Per-frame lists, kept to reuse their storage.
  std::vector<GLsizei> runCounts;
  // Byte offsets into the index buffer, written as pointers because that is the form
  // glDrawElements takes.
  std::vector<const void*> runOffsets;
  std::vector<bool> labelShown;          // per label, after CullCoveredLabels
  std::vector<std::size_t> labelOrder;   // reused every frame: no steady-state allocation
  std::vector<long long> labelValue;
  std::vector<Rect> labelRects;
  int viewWidth = 1, viewHeight = 1;
  std::vector<BatchVertex> batch;

  // The broken-up lines of one text with the inputs they were made from; Layout compares these
  // inputs to decide whether the lines can be used again.
  struct LayoutCache {
    std::string text;
    float size = 0, maxWidth = 0;
    std::vector<TextLayout::Line> lines;
    long long lastFrame = 0;
  };
  std::unordered_map<std::uint64_t, LayoutCache> layouts;

  Matrix4 viewProj{1};
  Vector3 cameraPos{0, 0, 0}, cameraRight{1, 0, 0}, cameraUp{0, 1, 0}, cameraForward{0, 0, 1};
  int width = 0, height = 0;
  int drawCalls = 0;
  // Counts the DrawWorld calls and serves as the clock for both caches. DrawGui does not advance
  // it, so texts laid out there carry the number of the latest world frame.
  long long frame = 0;
  float time = 0;

  void Warn(const std::string& key, const std::string& line) {
    if (warned.insert(key).second) Debug::Log(line);
  }

  // [SECTION] batch ---------------------------------------------------------------------------

  void Quad(const Vector3 (&p)[4], const Vector2 (&uv)[4], Color c, Color c2, float kind, float p1 = 0, float p2 = 0,
            float p3 = 0) {
    // Quads are drawn in the order they are queued, which blending depends on, so a change of kind
    // sends off the waiting ones first instead of sorting by kind. The second test keeps the batch
    // within the shared index buffer. After the call the four new vertices are the last in
    // `batch`, which Sky makes use of.
    int k = static_cast<int>(kind);
    if (k != batchKind || batch.size() + 4 > static_cast<std::size_t>(kMaxBatchQuads) * 4) {
      Flush();
      batchKind = std::clamp(k, 0, kKinds - 1);
    }
    for (int i = 0; i < 4; ++i)
      batch.push_back({p[i].x, p[i].y, p[i].z, uv[i].x, uv[i].y, c.r, c.g, c.b, c.a, c2.r, c2.g, c2.b, c2.a, kind, p1,
                       p2, p3});
  }

  void Quad(const CanvasQuad& q) { Quad(q.corners, q.uv, q.color, q.color2, q.kind, q.p1, q.p2, q.p3); }

  // Queues nothing when RoundedRectQuad reports that the box would not show.
  void RoundedRect(const Rect& r, float radius, Color c) {
    CanvasQuad quad;
    if (RoundedRectQuad(r, radius, c, 0, quad)) Quad(quad);
  }

  // Starts a run of quads under a new projection. Quads still waiting belong to the old projection
  // and are drawn with it first. It also binds the glyph atlas to unit 0, where the batch programs
  // look for it.
  void Begin(const Matrix4& projection) {
    Flush();
    batchProjection = projection;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
  }

  // Draws the waiting quads under whatever blend, depth and cull state is set at that moment, so
  // each pass has to flush before its state is changed.
  void Flush() {
    if (batch.empty()) return;
    glUseProgram(batchPrograms[batchKind]);
    glUniformMatrix4fv(batchProjs[batchKind], 1, GL_FALSE, glm::value_ptr(batchProjection));
    glUniform1i(batchAtlases[batchKind], 0);
    glBindVertexArray(batchVao);
    glBindBuffer(GL_ARRAY_BUFFER, batchVbo);
    // Fresh storage of just the size needed: the driver need not wait for the previous
    // draw, and a software driver does not clear megabytes it will never read.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.size() * sizeof(BatchVertex)), batch.data(),
                 GL_STREAM_DRAW);
    // Four vertices make two triangles of six indices: 10 quads are 40 vertices and 60 indices.
    // The index buffer is the constant one recorded in the batch's vertex array.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
    ++drawCalls;
    batch.clear();
  }

  // [SECTION] meshes --------------------------------------------------------------------------

  const GpuMesh* MeshFor(const DrawItem& item) {
    // Roads come first because their mesh number is ignored and may still be -1, which would turn
    // into a huge index below.
    if (item.road) return RoadFor(item.road);
    const auto at = static_cast<std::size_t>(item.mesh);
    // A name without a mesh is remembered as null as well, so the name is checked once per mesh
    // number and not once per frame.
    if (at < meshById.size() && meshById[at].looked) return meshById[at].mesh;
    if (meshById.size() <= at) meshById.resize(at + 1);
    MeshSlot& slot = meshById[at];
    slot.looked = true;
    const std::string& name = item.meshName;
    if (!IsKnownMeshName(name)) return nullptr;
    MeshData data = BuildNamedMesh(name);
    // The water spreads far under the stage; drawn in patches, the hidden ones are skipped.
    std::vector<MeshChunk> chunks;
    // The split into 24 x 24 patches reorders the indices in `data`, so it has to come before the
    // upload on the next line.
    if (item.mesh == kWaterMesh) chunks = ChunkTriangles(data, 24);
    GpuMesh& uploaded = meshes.emplace(name, Upload(data)).first->second;
    uploaded.chunks = std::move(chunks);
    slot.mesh = &uploaded;
    return &uploaded;
  }

  // Finds or uploads the mesh of a road shape. Stamping the frame number keeps the entry alive in
  // EvictStale; a shape no longer listed stops being stamped and is released soon after. A rebuilt
  // road is a new shape at a new address, so it gets an upload of its own.
  const GpuMesh* RoadFor(const std::shared_ptr<const RoadShape>& shape) {
    RoadCache& cache = roads[shape.get()];
    cache.lastFrame = frame;
    if (!cache.mesh.vao) {
      cache.shape = shape;
      cache.mesh = Upload(shape->mesh);
    }
    return &cache.mesh;
  }

  bool Visible(const WorldBox& box) const { return BoxInView(viewProj, box); }

  /// True when the opaque top face of an occluder lies between the camera and every
  /// corner of `box`, so that the depth test would reject all of it anyway.
  bool Hidden(const WorldBox& box) const {
    // Each occluder is tried alone: a box hidden only by two of them together counts as visible,
    // which costs some drawing but loses nothing from the picture.
    for (const WorldBox& o : list->occluders) {
      const float top = o.max.y;
      // A top face can hide something only when seen from above, and only what lies wholly beneath
      // it. This also puts the face's height strictly between camera and corner, so the division
      // below is by a positive number.
      if (cameraPos.y <= top + 1e-3f || box.max.y >= top - 1e-3f) continue;
      // Eight corners are enough: both the box and the top face are convex, so if the lines of
      // sight to the corners all cross the face, those to every point between them do too.
      bool all = true;
      for (int i = 0; i < 8 && all; ++i) {
        Vector3 p{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y, (i & 4) ? box.max.z : box.min.z};
        // Where the ray from the camera to the corner crosses the top face's plane.
        float t = (cameraPos.y - top) / (cameraPos.y - p.y);
        // With the camera at height 10 over x = 0, a top face at height 0 and a corner at x = 12,
        // y = -5, t is 10 / 15 and the crossing lies at x = 8; the corner is hidden if the face
        // reaches past 8, and likewise in z.
        Vector3 x = cameraPos + (p - cameraPos) * t;
        all = x.x > o.min.x && x.x < o.max.x && x.z > o.min.z && x.z < o.max.z;
      }
      if (all) return true;
    }
    return false;
  }

  // [SECTION] world ---------------------------------------------------------------------------

  void SetView(const RenderView& view) {
    // Copies the view into the fields that the culling tests, the camera-facing quads and
    // SetupMeshProgram read; it must therefore run before any of them in a frame.
    viewWidth = view.width;
    viewHeight = view.height;
    viewProj = view.viewProj;
    cameraPos = view.position;
    cameraRight = view.right;
    cameraUp = view.up;
    cameraForward = view.forward;
  }

  // Loads what is the same for the whole frame into the mesh programs, leaving DrawMesh to set the
  // values that differ per item. Uniforms stay with their program, so they survive the switches
  // between surfaces. SetView and `time` must be up to date before the call.
  void SetupMeshProgram(const RenderLight& light, Color fog) {
    const Vector3 dir = light.direction;
    const Color lightColor = light.color;
    const Color ambient = light.ambient;
    const float intensity = light.intensity;
    for (int k = 0; k < kSurfaces; ++k) {
      const MeshUniforms& mu = mus[k];
      glUseProgram(meshPrograms[k]);
      glUniformMatrix4fv(mu.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
      glUniform3f(mu.lightDir, dir.x, dir.y, dir.z);
      glUniform3f(mu.lightColor, lightColor.r * intensity, lightColor.g * intensity, lightColor.b * intensity);
      glUniform3f(mu.ambient, ambient.r, ambient.g, ambient.b);
      glUniform3f(mu.cameraPos, cameraPos.x, cameraPos.y, cameraPos.z);
      glUniform3f(mu.fogColor, fog.r, fog.g, fog.b);
      // Fog begins 45 units from the camera and is complete at 160. The shader squares the
      // fraction, so it comes in gently: at 102.5 units, half way, the colour is mixed a quarter
      // of the way to the fog.
      glUniform2f(mu.fog, 45.0f, 160.0f);
      glUniform1f(mu.time, time);
    }
    // The loop leaves its last program in use, and this records it. Without it, DrawMesh could
    // take an outdated value for the current program and draw the first item with a batch shader.
    meshSurface = kSurfaces - 1;
  }

  void DrawMesh(const DrawItem& item, const GpuMesh& mesh, bool outlinePass) {
    // The hull of a water mesh keeps the waves so that it hugs the surface; every other
    // hull is one flat colour.
    const int surface = item.water ? 2 : (!outlinePass && item.tile > 0 ? 1 : 0);
    if (surface != meshSurface) {
      glUseProgram(meshPrograms[surface]);
      meshSurface = surface;
    }
    const MeshUniforms& mu = mus[surface];
    glUniformMatrix4fv(mu.model, 1, GL_FALSE, glm::value_ptr(item.model));
    // Normals need the inverse transpose, or uneven scaling would tilt them: for a model stretched
    // to twice its width, the normal (1, 1, 0) must become (0.5, 1, 0), not (2, 1, 0). The shader
    // brings the length back to 1.
    glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix3fv(mu.normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
    if (outlinePass) {
      const Color& c = item.outlineColor;
      glUniform4f(mu.color, c.r, c.g, c.b, 1);
      glUniform1f(mu.lit, 0);
      glUniform1f(mu.outline, item.outlineWidth);
    } else {
      glUniform4f(mu.color, item.color.r, item.color.g, item.color.b, item.color.a);
      glUniform1f(mu.lit, item.lit ? 1.0f : 0.0f);
      glUniform1f(mu.outline, 0);
      glUniform1f(mu.tile, item.tile);
    }
    glBindVertexArray(mesh.vao);
    // Meshes without patches are drawn whole in a single call; going patch by patch is for those
    // that MeshFor has split.
    if (mesh.chunks.empty()) {
      glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
      ++drawCalls;
      return;
    }
    // Patch by patch: out of view or under an opaque floor, a patch would cost the
    // rasteriser a depth test per pixel and show nothing. Neighbouring runs are merged.
    runCounts.clear();
    runOffsets.clear();
    // No patch starts at -1, so the first one drawn opens a new run.
    GLsizei runEnd = -1;
    for (const MeshChunk& chunk : mesh.chunks) {
      // The patch's box in world space. Its eight corners are transformed one by one, since a
      // rotation can turn any of them into the new minimum or maximum.
      WorldBox box{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
      for (int i = 0; i < 8; ++i) {
        Vector3 local{(i & 1) ? chunk.boundsMax.x : chunk.boundsMin.x, (i & 2) ? chunk.boundsMax.y : chunk.boundsMin.y,
                      (i & 4) ? chunk.boundsMax.z : chunk.boundsMin.z};
        Vector3 w = Vector3(item.model * Vector4(local, 1));
        box.min = glm::min(box.min, w);
        box.max = glm::max(box.max, w);
      }
      if (item.water) {
        // The waves lift and lower the surface by up to 0.13 world units; a hull also
        // reaches out sideways.
        const float side = outlinePass ? item.outlineWidth : 0.0f;
        box.min -= Vector3{side, 0.14f + side, side};
        box.max += Vector3{side, 0.14f + side, side};
      }
      // Skipped patches leave `runEnd` as it was, so the next one drawn does not join up with the
      // run before the gap.
      if (!Visible(box) || Hidden(box)) continue;
      // Patches covering indices 0 to 300 and 300 to 600 become one run of 600; if the next is
      // skipped, the one starting at 900 opens a second run, at byte offset 900 * 4 = 3600.
      if (chunk.first == runEnd) {
        runCounts.back() += chunk.count;
      } else {
        runCounts.push_back(chunk.count);
        runOffsets.push_back(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(chunk.first) * sizeof(std::uint32_t)));
      }
      runEnd = chunk.first + chunk.count;
    }
    // One call per run: OpenGL ES 3.0 has no multi-draw.
    for (std::size_t i = 0; i < runCounts.size(); ++i) {
      glDrawElements(GL_TRIANGLES, runCounts[i], GL_UNSIGNED_INT, runOffsets[i]);
      ++drawCalls;
    }
  }

  /// The screen rows (normalised device y, from `lo` up to `hi`) across whose whole width
  /// the top face of the opaque box `o` lies. False when it spans no full row.
  bool CoveredRows(const WorldBox& o, float& lo, float& hi) const {
    // Projects the top face to the screen as a polygon, finds where its outline crosses the left
    // and the right screen edge, and keeps the rows inside it at both. The polygon is convex, so a
    // row covered at both ends is covered all the way across.
    const float top = o.max.y;
    if (cameraPos.y <= top) return false;
    // The face in clip space, cut by the near and far planes as the rasteriser cuts it.
    std::array<Vector4, 12> poly{}, next{};
    int n = 0;
    // The corners go around the face in order, so that each point and the next one form an edge.
    // Cutting a four-sided convex shape by two planes yields at most six points, well within the
    // arrays.
    for (Vector3 p : {Vector3{o.min.x, top, o.min.z}, Vector3{o.max.x, top, o.min.z}, Vector3{o.max.x, top, o.max.z},
                      Vector3{o.min.x, top, o.max.z}})
      poly[static_cast<std::size_t>(n++)] = viewProj * Vector4(p, 1);
    for (float side : {1.0f, -1.0f}) {  // z >= -w, then z <= w
      int m = 0;
      for (int i = 0; i < n; ++i) {
        const Vector4& a = poly[static_cast<std::size_t>(i)];
        const Vector4& b = poly[static_cast<std::size_t>((i + 1) % n)];
        float da = a.w + side * a.z, db = b.w + side * b.z;
        // Points on the inner side of the plane are kept, and an edge that changes sides adds its
        // crossing point. With da = 3 and db = -1 the cut lies at 3 / (3 + 1), three quarters of
        // the way from a to b.
        if (da >= 0) next[static_cast<std::size_t>(m++)] = a;
        if ((da >= 0) != (db >= 0)) next[static_cast<std::size_t>(m++)] = a + (b - a) * (da / (da - db));
      }
      poly = next;
      n = m;
      if (n < 3) return false;
    }
    // Index 0 collects the crossings with the left screen edge (x = -1), index 1 those with the
    // right one (x = 1).
    float yMin[2] = {1e30f, 1e30f}, yMax[2] = {-1e30f, -1e30f};
    for (int i = 0; i < n; ++i) {
      const Vector4& a4 = poly[static_cast<std::size_t>(i)];
      const Vector4& b4 = poly[static_cast<std::size_t>((i + 1) % n)];
      // Too close to the eye's plane to divide by w. Giving up is harmless here: Sky then simply
      // gets no covered rows from this box.
      if (a4.w <= 1e-6f || b4.w <= 1e-6f) return false;
      Vector2 a{a4.x / a4.w, a4.y / a4.w}, b{b4.x / b4.w, b4.y / b4.w};
      for (int k = 0; k < 2; ++k) {
        const float x = k == 0 ? -1.0f : 1.0f;
        // An edge with both ends on the same side does not cross this screen border, and one
        // running straight up along it would divide by zero below.
        if ((a.x - x) * (b.x - x) > 0 || a.x == b.x) continue;
        float y = a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
        yMin[k] = std::min(yMin[k], y);
        yMax[k] = std::max(yMax[k], y);
      }
    }
    // Two pixels in from the face's edges: the rasteriser's edge rules decide those.
    const float margin = 4.0f / static_cast<float>(std::max(height, 1));
    // The stricter of the two sides counts at both ends. A screen edge the face does not cross
    // keeps its starting values of 1e30 and -1e30, so `hi` falls below `lo` and the result is
    // false.
    lo = std::max(yMin[0], yMin[1]) + margin;
    hi = std::min(yMax[0], yMax[1]) - margin;
    return hi > lo;
  }

  /// The sky behind everything: drawn after the opaque meshes at the far plane, so only
  /// the pixels nothing covers are shaded, and not at all over the rows that a stage or
  /// floor covers from edge to edge (the depth test there would still cost every pixel).
  void Sky(Color background) {
    // A soft vertical gradient: lighter towards the top of the screen.
    Color top{std::min(1.0f, background.r * 0.75f + 0.25f), std::min(1.0f, background.g * 0.75f + 0.25f),
              std::min(1.0f, background.b * 0.8f + 0.2f), 1};
    // Only the tallest covered band among the occluders is kept, not a union of several, so the
    // sky is left out in one piece and at most two strips remain to be drawn.
    float coveredLo = 0, coveredHi = 0;
    for (const WorldBox& o : list->occluders) {
      float lo = 0, hi = 0;
      if (CoveredRows(o, lo, hi) && hi - lo > coveredHi - coveredLo) {
        coveredLo = lo;
        coveredHi = hi;
      }
    }
    // The background colour at the bottom row (y = -1) rising to `top` at y = 1. Both strips take
    // their colours from this one function, so the gradient lines up on either side of the gap.
    auto at = [&](float y) {
      const float t = (y + 1) / 2;
      return Color{background.r + (top.r - background.r) * t, background.g + (top.g - background.g) * t,
                   background.b + (top.b - background.b) * t, 1};
    };
    // With the identity matrix the quads are given directly in device coordinates, -1 to 1 in both
    // directions.
    Begin(Matrix4{1});
    // Just in front of the far plane, so it passes the depth test where the buffer still holds its
    // cleared value and fails behind nearer meshes.
    const float z = 0.99999f;
    auto band = [&](float y0, float y1) {
      y0 = std::clamp(y0, -1.0f, 1.0f);
      y1 = std::clamp(y1, -1.0f, 1.0f);
      if (y1 <= y0) return;
      Color c1 = at(y1);
      // The upper corners come first, so vertices 2 and 3 are the lower ones. Quad gives all four
      // the upper colour; the loop below then recolours the last two, and the rasteriser blends
      // between them.
      Quad({{-1, y1, z}, {1, y1, z}, {1, y0, z}, {-1, y0, z}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, c1, c1, 0);
      Color c0 = at(y0);
      for (std::size_t i = batch.size() - 2; i < batch.size(); ++i) {
        batch[i].r = c0.r;
        batch[i].g = c0.g;
        batch[i].b = c0.b;
      }
    };
    if (coveredHi > coveredLo) {
      band(-1, coveredLo);
      band(coveredHi, 1);
    } else {
      band(-1, 1);
    }
    // The sky has to be drawn here, while blending is still off; DrawWorld turns it on right after
    // this returns.
    Flush();
  }

  // Each shadow is a square lying flat in the XZ plane. Its uv runs from -1 to 1, and shape kind 6
  // fades it from 0.45 of the radius out to nothing at the rim, so the square's corners stay
  // invisible. A strength of 0.5 gives the middle an opacity of 0.19.
  void DrawShadows() {
    for (const ShadowItem& s : list->shadows) {
      Vector3 c = s.centre;
      float r = s.radius;
      Quad({{c.x - r, c.y, c.z - r}, {c.x + r, c.y, c.z - r}, {c.x + r, c.y, c.z + r}, {c.x - r, c.y, c.z + r}},
           {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, Color{0.05f, 0.07f, 0.18f, 0.38f * s.strength}, Color{}, 6);
    }
    Flush();
  }

  // Builds each ring from 48 flat quads of 7.5 degrees, spanning the inner to the outer radius.
  // The last one ends at a full turn, which closes the band. Drawn after the shadows, the rings
  // lie over them.
  void DrawRings() {
    constexpr int kSegments = 48;
    for (const RingItem& ring : list->rings) {
      const Vector3 c = ring.centre;
      const float r0 = ring.radius, r1 = ring.radius + ring.width;
      for (int i = 0; i < kSegments; ++i) {
        const float a0 = 6.2831853f * static_cast<float>(i) / kSegments;
        const float a1 = 6.2831853f * static_cast<float>(i + 1) / kSegments;
        const Vector3 d0{std::cos(a0), 0, std::sin(a0)}, d1{std::cos(a1), 0, std::sin(a1)};
        Quad({c + d0 * r0, c + d0 * r1, c + d1 * r1, c + d1 * r0}, {{-1, 0}, {1, 0}, {1, 0}, {-1, 0}}, ring.color,
             Color{}, 0);
      }
    }
    Flush();
  }

  // Turns each segment into a ribbon that faces the camera, with discs at its ends. Ribbon and
  // disc are different shape kinds, so a line of n segments is split into about 2n batches.
  void DrawLines() {
    for (const LineItem& line : list->lines) {
      const auto& p = line.positions;
      float half = std::max(line.width, 0.001f) / 2;
      for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        Vector3 a = p[i], b = p[i + 1];
        Vector3 along = b - a;
        // Two equal neighbouring points have no direction to build a ribbon from.
        if (glm::length(along) < 1e-6f) continue;
        Vector3 toCamera = cameraPos - (a + b) * 0.5f;
        Vector3 side = glm::cross(along, toCamera);
        // The cross product is at right angles to both the line and the view, which turns the
        // ribbon's broad side to the eye. It vanishes when the line points straight at the camera;
        // the fixed x direction then stands in, since normalising a zero vector would give invalid
        // numbers.
        side = glm::length(side) > 1e-6f ? glm::normalize(side) * half : Vector3{half, 0, 0};
        Quad({a - side, a + side, b + side, b - side}, {{-1, 0}, {1, 0}, {1, 0}, {-1, 0}}, line.color, Color{}, 0);
        // Round joints and caps keep the line from looking broken at its corners.
        Disc(b, half, line.color);
        // Later segments start where the one before put its end disc, so a start disc is needed
        // just for the first.
        if (i == 0) Disc(a, half, line.color);
      }
    }
    if (options.debugDraw) {
      for (const LineItem& l : list->debugLines) {
        // Reads the first and last point, so a debug line must not be empty. It gets a fixed width
        // of 0.06 units, 0.03 to either side.
        const Vector3 from = l.positions.front(), to = l.positions.back();
        Vector3 along = to - from;
        if (glm::length(along) < 1e-6f) continue;
        Vector3 side = glm::cross(along, cameraPos - from);
        side = glm::length(side) > 1e-6f ? glm::normalize(side) * 0.03f : Vector3{0.03f, 0, 0};
        Quad({from - side, from + side, to + side, to - side}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, l.color,
             Color{}, 0);
      }
    }
    Flush();
  }

  // Spanned by the camera's right and up vectors, so it faces the viewer from any angle. Its
  // parameters are in uv units, where the quad's half size is 1; the real size comes from the
  // corners alone.
  void Disc(Vector3 centre, float radius, Color c) {
    Vector3 r = cameraRight * radius, u = cameraUp * radius;
    // A hard-edged disc: the rounded-box shape with the radius of its half size.
    Quad({centre - r + u, centre + r + u, centre + r - u, centre - r - u}, {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}, c,
         Color{}, 2, 1, 1, 1);
  }

  // Particles are camera-facing soft discs whose size and opacity follow from their age alone;
  // nothing is kept between frames.
  void DrawParticles() {
    for (const ParticleItem& p : list->particles) {
      {
        const float scale = p.scale;
        // A lifetime of 0 or less counts as fully aged, which avoids the division and leaves the
        // particle fully faded.
        float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
        // Shrinks to half its size over its life; the last factor turns a width into a half width.
        // At mid-life a particle of size 1 and scale 1 reaches 0.75 * 0.5 = 0.375 units from its
        // centre.
        float size = p.size * scale * (1 - 0.5f * t) * 0.5f;
        Color c = p.color;
        // Opaque for the first 60% of its life, then fading evenly: at t = 0.8 half the opacity is
        // left.
        c.a *= 1 - std::clamp((t - 0.6f) / 0.4f, 0.0f, 1.0f);
        Vector3 r = cameraRight * size, u = cameraUp * size;
        Quad({p.position - r + u, p.position + r + u, p.position + r - u, p.position - r - u},
             {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}, c, Color{}, 1);
      }
    }
    Flush();
  }

  /// The screen rectangle (pixels) of a world label's text, empty when it lies behind the eye.
  Rect LabelScreenRect(const WorldLabel& label) {
    const Matrix4& toWorld = label.toWorld;
    const Rect& box = label.box;
    // Asks for the same key, text, size and width as DrawText does later in the frame, so the
    // lines are worked out once and then found in the cache.
    const auto& lines = Layout(label.key, label.text, label.fontSize, box.width > 0 ? box.width : 0);
    if (lines.empty() || label.fontSize <= 0) return {};
    const float k = label.fontSize / atlas->BakePixels();
    float blockWidth = 0;
    for (const auto& line : lines) blockWidth = std::max(blockWidth, line.width);
    const float blockHeight = (atlas->Ascent() + atlas->Descent()) * k * static_cast<float>(lines.size());
    const Vector2 origin = TextLayout::AlignBlock(box, blockWidth, blockHeight, label.alignment);
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (Vector2 corner : {origin, origin + Vector2{blockWidth, 0}, origin + Vector2{0, blockHeight},
                           origin + Vector2{blockWidth, blockHeight}}) {
      const Vector4 clip = viewProj * (toWorld * Vector4(corner.x, -corner.y, 0, 1));
      // One corner at or behind the eye is enough to give up: dividing by such a w would throw the
      // point to a meaningless place on the screen.
      if (clip.w <= 1e-4f) return {};
      // Device coordinates to pixels: x = 0 on a 1080 pixel wide view becomes 540. The row is
      // flipped because device y points up and pixel y down.
      const float px = (clip.x / clip.w + 1) * 0.5f * static_cast<float>(viewWidth);
      const float py = (1 - clip.y / clip.w) * 0.5f * static_cast<float>(viewHeight);
      x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
    }
    return Rect{x0, y0, x1 - x0, y1 - y0};
  }

  // Overlapping digits would read as one false number ("2" half behind "4" reads "24"):
  // where labels overlap, the bigger value (the head, a danger) wins, then the nearer one.
  void CullCoveredLabels() {
    const std::vector<WorldLabel>& labels = list->labels;
    labelShown.assign(labels.size(), true);
    labelOrder.resize(labels.size());
    labelValue.resize(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
      labelOrder[i] = i;
      labelValue[i] = labels[i].value;
    }
    // The order of importance, as indices so that the labels stay where they are. The sort is
    // stable: labels equal in value and distance keep their list order, so the winner does not
    // flip from frame to frame while the list order stays the same.
    std::stable_sort(labelOrder.begin(), labelOrder.end(), [&](std::size_t a, std::size_t b) {
      if (labelValue[a] != labelValue[b]) return labelValue[a] > labelValue[b];
      return labels[a].distance < labels[b].distance;
    });
    labelRects.clear();
    // The rectangles are listed by importance, not by label, so entry k of the result belongs to
    // label `labelOrder[k]`; the loop below translates back.
    for (std::size_t i : labelOrder) labelRects.push_back(LabelScreenRect(labels[i]));
    const std::vector<bool> hidden = LabelCulling::Hidden(labelRects, 0.2f, LabelCulling::kSideGap);
    for (std::size_t k = 0; k < hidden.size(); ++k)
      if (hidden[k]) labelShown[labelOrder[k]] = false;
  }

  void DrawWorldLabels() {
    // Decides which labels show before any is drawn. The loop then follows the list's own order,
    // back to front, not the order of importance used for culling, so that blending comes out
    // right.
    CullCoveredLabels();
    const std::vector<WorldLabel>& labels = list->labels;
    for (std::size_t li = 0; li < labels.size(); ++li) {
      if (!labelShown[li]) continue;
      const WorldLabel& label = labels[li];
      if (label.text.empty()) continue;
      // Digit labels float over a busy stage: a rim always.
      DrawText(label.key, label.text, label.box, label.fontSize, label.alignment, label.color, label.rim, 0.26f,
               &label.toWorld, true);
    }
    Flush();
  }

  // [SECTION] canvas --------------------------------------------------------------------------

  void DrawCanvases() {
    // Follows the list's order strictly, since later items cover earlier ones. Text rectangles are
    // already in pixels, hence no world matrix.
    for (const CanvasItem& item : list->canvas) {
      if (item.isText) {
        const CanvasText& t = item.text;
        DrawText(t.key, t.text, t.rect, t.size, t.alignment, t.fill, t.rim, t.rimWidth, nullptr, true);
      } else {
        Quad(item.quad);
      }
    }
    Flush();
  }

  // [SECTION] text ----------------------------------------------------------------------------

  const std::vector<TextLayout::Line>& Layout(std::uint64_t key, const std::string& text, float size, float maxWidth) {
    // A new key creates an empty entry that the test below fills. The returned reference points
    // into the cache and stays good until EvictStale drops the entry, which DrawWorld does after
    // its drawing.
    LayoutCache& cache = layouts[key];
    cache.lastFrame = frame;
    // The text itself is compared, not just the key, so a key that comes to stand for another text
    // gets fresh lines instead of the old ones.
    if (cache.size != size || cache.maxWidth != maxWidth || cache.text != text || (cache.lines.empty() && !text.empty())) {
      cache.text = text;
      cache.size = size;
      cache.maxWidth = maxWidth;
      cache.lines = TextLayout::Wrap(text, maxWidth, [&](std::string_view run) { return atlas->Measure(run, size); });
    }
    return cache.lines;
  }

  /// Lays out and draws text in `box` (units of `size`, y down). With `toWorld` the units
  /// are mapped through it (x right, y up in the object's plane); otherwise they are pixels.
  void DrawText(std::uint64_t key, const std::string& text, const Rect& box, float size, TextAnchor alignment, Color fill,
                Color rim, float rimWidth, const Matrix4* toWorld, bool wrap) {
    if (size <= 0) return;
    // A width of 0 is passed when the text must not wrap or the box has no width of its own.
    const auto& lines = Layout(key, text, size, wrap && box.width > 0 ? box.width : 0);
    if (lines.empty()) return;
    // The atlas holds its measures at the size it was baked in; k scales them to the size asked
    // for, so a text at twice the baked size uses k = 2.
    const float k = size / atlas->BakePixels();
    const float lineHeight = (atlas->Ascent() + atlas->Descent() + atlas->LineGap()) * k;
    // Gaps lie between lines, so the last line adds its height without one: three lines take two
    // full line heights plus one ascent and descent.
    const float blockHeight = lineHeight * static_cast<float>(lines.size() - 1) + (atlas->Ascent() + atlas->Descent()) * k;
    float blockWidth = 0;
    for (const auto& line : lines) blockWidth = std::max(blockWidth, line.width);
    Vector2 origin = TextLayout::AlignBlock(box, blockWidth, blockHeight, alignment);
    // A rim width of 0 sends the glyph shader down its branch without an outline.
    Color outline = rimWidth > 0 ? rim : Color{0, 0, 0, 0};
    for (std::size_t li = 0; li < lines.size(); ++li) {
      const auto& line = lines[li];
      float pen = origin.x + TextLayout::AlignLine(blockWidth, line.width, alignment);
      float baseline = origin.y + atlas->Ascent() * k + lineHeight * static_cast<float>(li);
      std::uint32_t previous = 0;
      // The loop has no step of its own: NextCodepoint moves `i` past the character it reads,
      // which may take several bytes.
      for (std::size_t i = 0; i < line.text.size();) {
        std::uint32_t cp = GlyphAtlas::NextCodepoint(line.text, i);
        if (previous) pen += atlas->Kerning(previous, cp) * k;
        previous = cp;
        const GlyphAtlas::Glyph& g = atlas->Get(cp);
        // Characters without a picture, such as a space, queue no quad but still move the pen
        // further down.
        if (g.visible) {
          float x0 = pen + g.x0 * k, x1 = pen + g.x1 * k, y0 = baseline + g.y0 * k, y1 = baseline + g.y1 * k;
          if (toWorld) {
            // The layout counts y downwards while the object's plane has it upwards, hence the
            // minus sign.
            auto w = [&](float x, float y) { return Vector3(*toWorld * Vector4(x, -y, 0, 1)); };
            Quad({w(x0, y0), w(x1, y0), w(x1, y1), w(x0, y1)}, {{g.u0, g.v0}, {g.u1, g.v0}, {g.u1, g.v1}, {g.u0, g.v1}},
                 fill, outline, 3, rimWidth);
          } else {
            Quad(ScreenRectQuad(x0, y0, x1, y1, {g.u0, g.v0}, {g.u1, g.v1}, fill, outline, 3, rimWidth));
          }
        }
        pen += g.advance * k;
      }
    }
  }

  void EvictStale() {
    // A road not drawn lately gives back its buffers: last used in frame 10, it survives frame 12
    // and goes in frame 13. The short grace spares an upload when a road drops out for a moment.
    // Erasing also lets go of the held shape.
    for (auto it = roads.begin(); it != roads.end();) {
      if (it->second.lastFrame + 2 < frame) {
        Release(it->second.mesh);
        it = roads.erase(it);
      } else {
        ++it;
      }
    }
    // Layouts cost little, so they are swept once in 120 frames, dropping those unused for more
    // than 120. An entry last used in frame 100 passes the sweep at 120 and goes at 240.
    if (frame % 120 == 0)
      for (auto it = layouts.begin(); it != layouts.end();)
        it = it->second.lastFrame + 120 < frame ? layouts.erase(it) : std::next(it);
  }
};

// The version line must be the very first text of a shader. OpenGL ES has no default float
// precision in fragment shaders, so it is set here for both flavours.
std::string GlRenderer::ShaderPrologue(bool gles) {
  return gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
              : "#version 330 core\nprecision highp float;\n";
}

// Needs a current GL context, and throws when a shader does not build. Programs, the batch's
// buffers and the atlas texture are made once here; meshes and roads are uploaded when first
// drawn.
GlRenderer::GlRenderer(const RendererOptions& options) : _impl(std::make_unique<Impl>()) {
  Impl& m = *_impl;
  m.options = options;
  m.atlas = std::make_unique<GlyphAtlas>(options.fontPath, 56.0f, options.glyphCacheFolder);
  const std::string prologue = ShaderPrologue(options.gles);
  for (int k = 0; k < Impl::kSurfaces; ++k) {
    const std::string surface = "#define SURFACE " + std::to_string(k) + "\n";
    m.meshPrograms[k] = Link(prologue, (surface + kMeshVertex).c_str(), (surface + kMeshFragment).c_str(), "mesh");
    // Looks a uniform up in the program just linked; names the variant leaves out come back as -1.
    auto u = [&](const char* name) { return glGetUniformLocation(m.meshPrograms[k], name); };
    m.mus[k] = {u("uModel"),      u("uViewProj"),  u("uNormalMat"), u("uOutline"), u("uTime"),
                u("uColor"),      u("uLit"),       u("uLightDir"),  u("uLightColor"), u("uAmbient"),
                u("uCameraPos"),  u("uFogColor"),  u("uFog"),       u("uTile")};
  }
  for (int k = 0; k < Impl::kKinds; ++k) {
    m.batchPrograms[k] =
        Link(prologue, kBatchVertex, ("#define KIND " + std::to_string(k) + "\n" + kBatchFragment).c_str(), "shape");
    m.batchProjs[k] = glGetUniformLocation(m.batchPrograms[k], "uProj");
    m.batchAtlases[k] = glGetUniformLocation(m.batchPrograms[k], "uAtlas");
  }

  glGenVertexArrays(1, &m.batchVao);
  glGenBuffers(1, &m.batchVbo);
  glGenBuffers(1, &m.batchIbo);
  glBindVertexArray(m.batchVao);
  glBindBuffer(GL_ARRAY_BUFFER, m.batchVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kMaxBatchQuads * 4 * sizeof(BatchVertex)), nullptr,
               GL_STREAM_DRAW);
  std::vector<std::uint16_t> quadIndices;
  quadIndices.reserve(kMaxBatchQuads * 6);
  for (int q = 0; q < kMaxBatchQuads; ++q) {
    // The corners of quad q are vertices 4q to 4q + 3, split into the triangles 0-1-2 and 0-2-3.
    // Callers must therefore list corners around the quad, not row by row.
    auto b = static_cast<std::uint16_t>(q * 4);
    quadIndices.insert(quadIndices.end(), {b, static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(b + 2), b,
                                           static_cast<std::uint16_t>(b + 2), static_cast<std::uint16_t>(b + 3)});
  }
  // Done while the batch's vertex array is bound, so that it remembers this index buffer and Flush
  // need not bind it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.batchIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIndices.size() * sizeof(std::uint16_t)),
               quadIndices.data(), GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(BatchVertex));
  const int sizes[5] = {3, 2, 4, 4, 4};
  std::size_t offset = 0;
  // The offsets come out as 0, 12, 20, 36 and 52 bytes, matching the fields of BatchVertex.
  for (GLuint i = 0; i < 5; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    offset += static_cast<std::size_t>(sizes[i]) * sizeof(float);
  }
  glBindVertexArray(0);

  glGenTextures(1, &m.atlasTexture);
  glBindTexture(GL_TEXTURE_2D, m.atlasTexture);
  // The atlas has one byte per pixel, so its rows need not be a multiple of four bytes long; GL's
  // default of 4 would read them skewed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // R8 with a red swizzle-free read: the shader takes .r, so a plain one-channel texture
  // works in both GL 3.3 core and GLES 3.0.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, m.atlas->Width(), m.atlas->Height(), 0, GL_RED, GL_UNSIGNED_BYTE,
               m.atlas->Pixels().data());
  // One mip level per pixel: a distance field blends smoothly between levels anyway, and
  // a software sampler fetches half the texels of a trilinear lookup.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The minifying filter reads mip levels, and without them the texture would be incomplete. They
  // must be made after the base image is uploaded.
  glGenerateMipmap(GL_TEXTURE_2D);
  m.batch.reserve(4096);
}

// Needs the GL context to be still current, because the GL names are not freed by the members' own
// destructors.
GlRenderer::~GlRenderer() {
  Impl& m = *_impl;
  for (auto& [name, mesh] : m.meshes) Release(mesh);
  for (auto& [spline, road] : m.roads) Release(road.mesh);
  for (GLuint program : m.meshPrograms) glDeleteProgram(program);
  for (GLuint program : m.batchPrograms) glDeleteProgram(program);
  glDeleteVertexArrays(1, &m.batchVao);
  glDeleteBuffers(1, &m.batchVbo);
  glDeleteBuffers(1, &m.batchIbo);
  glDeleteTextures(1, &m.atlasTexture);
}

// Draws one frame from start to end. The order matters: opaque meshes fill the depth buffer, the
// sky fills what they left, and the blended passes are then tested against that depth without
// changing it. The canvases come last, without a depth test.
void GlRenderer::DrawWorld(const RenderList& list, int width, int height) {
  Impl& m = *_impl;
  // Advanced before anything is drawn, so that caches used in this frame are stamped with its
  // number and EvictStale leaves them alone.
  ++m.frame;
  m.drawCalls = 0;
  m.width = width;
  m.height = height;
  m.time = list.time;
  m.list = &list;
  glViewport(0, 0, width, height);

  const Color background = list.view.background;
  m.SetView(list.view);

  glDisable(GL_DEPTH_TEST);
  // Clearing obeys the depth mask, so writing must be on for the old depth to be wiped. The clear
  // also comes before the scissor test is switched on, so the band at the top gets the background
  // colour too.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glClearColor(background.r, background.g, background.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Alpha has factors of its own so that an opaque picture stays opaque: half-transparent over
  // alpha 1 gives 0.5 + 1 * 0.5 = 1. With the colour's factors it would drop to 0.75, and a
  // browser could let the page shine through.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // With a height of 1920 and a `worldTop` of 160, 1760 rows are left for the world. The viewport
  // keeps its full size, so the world is cut off there, not squeezed.
  const int worldRows = height - static_cast<int>(std::lround(std::clamp(list.view.worldTop, 0.0f, static_cast<float>(height))));
  if (worldRows < height) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width, worldRows);  // GL counts rows from the bottom
  }

  // Opaque meshes. Outlines are the list's rings, drawn with the blended ground marks.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  // The view is left-handed and the generated meshes wind clockwise on screen, the opposite of
  // GL's default; without this line the faces turned to the camera would be dropped.
  glFrontFace(GL_CW);
  m.SetupMeshProgram(list.light, background);
  for (const DrawItem& item : list.opaque) {
    const GpuMesh* mesh = m.MeshFor(item);
    if (!mesh) continue;
    m.DrawMesh(item, *mesh, false);
  }
  glCullFace(GL_BACK);

  // Everything blended from here on reads depth but does not write it.
  glDepthMask(GL_FALSE);
  // Lets a blended surface show where its depth equals what is already there.
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  m.Sky(background);
  glEnable(GL_BLEND);
  // Back to world coordinates after the sky's identity matrix.
  m.Begin(m.viewProj);
  m.DrawShadows();
  m.DrawRings();

  glEnable(GL_CULL_FACE);
  // Repeated because the sky, shadows and rings have put batch programs in use since the opaque
  // pass.
  m.SetupMeshProgram(list.light, background);
  for (const DrawItem& item : list.transparent)
    if (const GpuMesh* mesh = m.MeshFor(item)) m.DrawMesh(item, *mesh, false);
  glDisable(GL_CULL_FACE);

  m.Begin(m.viewProj);
  m.DrawLines();
  m.DrawParticles();
  m.DrawWorldLabels();

  // The canvases own the whole area, including the band the world was kept out of.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  // Swapping bottom and top puts the origin in the upper left corner with y growing downwards, as
  // the canvas items expect.
  m.Begin(glm::ortho(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f));
  m.DrawCanvases();
  m.EvictStale();
  // The list belongs to the caller and may be gone after this call.
  m.list = nullptr;
}

// Draws over what is already in the frame, without clearing it. It sets the state it needs itself,
// and its draw calls add to the count that DrawWorld started.
void GlRenderer::DrawGui(const std::vector<GuiPass::LabelCommand>& labels, int width, int height) {
  Impl& m = *_impl;
  if (labels.empty()) return;
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  m.Begin(glm::ortho(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f));
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const GuiPass::LabelCommand& label = labels[i];
    // GUI labels do not wrap (the overlay breaks its own lines) and have no rim.
    m.DrawText(reinterpret_cast<std::uintptr_t>(&label), label.text, label.rect, static_cast<float>(label.style.fontSize),
               label.style.alignment, label.style.textColor, Color{0, 0, 0, 0}, 0, nullptr, false);
  }
  m.Flush();
}

// Works without a RenderList, as it needs only the batch and the atlas. The nearly opaque backdrop
// covers the picture below, and the card takes the middle 60% of the height.
void GlRenderer::DrawErrorPanel(const std::string& title, const std::string& message, int width, int height) {
  Impl& m = *_impl;
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  m.Begin(glm::ortho(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f));
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // At a height of 960 the unit is 0.5, so the title is 32 pixels high. Below 480 it stays at 0.25
  // to keep the text from shrinking further.
  const float unit = std::max(0.25f, h / 1920.0f);  // sizes as on the reference portrait screen
  m.RoundedRect(Rect{0, 0, w, h}, 0, Color{0.05f, 0.06f, 0.1f, 0.92f});
  const float margin = 60 * unit;
  const Rect card{margin, h * 0.2f, w - 2 * margin, h * 0.6f};
  m.RoundedRect(card, 24 * unit, Color{0.55f, 0.1f, 0.12f, 0.95f});
  const Rect titleBox{card.x + 30 * unit, card.y + 30 * unit, card.width - 60 * unit, 90 * unit};
  static const char kTitleKey = 0, kMessageKey = 0;  // layout cache slots of their own
  m.DrawText(reinterpret_cast<std::uintptr_t>(&kTitleKey), title, titleBox, 64 * unit, TextAnchor::UpperLeft, Color{1, 1, 1, 1}, Color{0, 0, 0, 0}, 0,
             nullptr, false);
  // Starts 20 units under the title box, which ends at 30 + 90 = 120, and leaves 30 units free at
  // the bottom of the card. Unlike the title, the message wraps to its box.
  const Rect body{card.x + 30 * unit, card.y + 140 * unit, card.width - 60 * unit, card.height - 170 * unit};
  m.DrawText(reinterpret_cast<std::uintptr_t>(&kMessageKey), message, body, 34 * unit, TextAnchor::UpperLeft, Color{1, 0.93f, 0.9f, 1}, Color{0, 0, 0, 0},
             0, nullptr, true);
  m.Flush();
}

// Reads the framebuffer bound for reading as RGBA, four bytes per pixel, so the frame must have
// been drawn and still be there. The caller owns the returned copy.
std::vector<std::uint8_t> GlRenderer::ReadPixels(int width, int height) const {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows run bottom-up; images run top-down.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> swap(row);
  // Swaps rows from the outside in. With a height of 5, rows 0 and 4 and rows 1 and 3 change
  // places, and the middle one is right already.
  for (int y = 0; y < height / 2; ++y) {
    std::uint8_t* a = pixels.data() + static_cast<std::size_t>(y) * row;
    std::uint8_t* b = pixels.data() + static_cast<std::size_t>(height - 1 - y) * row;
    std::copy(a, a + row, swap.data());
    std::copy(b, b + row, a);
    std::copy(swap.data(), swap.data() + row, b);
  }
  return pixels;
}

// Counts from the start of the latest DrawWorld, so it includes GUI labels or an error panel drawn
// after it.
int GlRenderer::LastDrawCalls() const { return _impl->drawCalls; }
