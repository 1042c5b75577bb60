// The GL renderer. One pass over the live components sorts them into reusable lists, then
// the frame is drawn in a fixed order: sky, opaque meshes with outlines, blob shadows,
// transparent meshes, lines, particles, world labels, screen canvases, GUI labels.
// Coordinates are the engine's: +z forward, +y up, +x right as seen by a camera looking
// along its forward axis (a left-handed view, so generated meshes wind clockwise on screen).
//
// [SECTION] shaders   [SECTION] batch   [SECTION] gather   [SECTION] world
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
#include "platform/sdl/GlyphAtlas.h"
#include "platform/sdl/LabelCulling.h"
#include "platform/sdl/MeshBuilder.h"

#include <epoxy/gl.h>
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

// Colour and fog arrive already worked out per vertex, so a pixel adds just the floor tiles or the
// water streaks. For tiles, uTile must be above zero because the world position is divided by it:
// with uTile 2 the point (3, 5) falls in cell (1, 2), the sum 3 is odd and the colour drops by
// 3.5%, while (1, 1) falls in cell (0, 0) and keeps its colour. The step on vUp leaves steep sides
// untiled.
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

// The five inputs must stay in the order and sizes of BatchVertex and of the attribute loop in the
// constructor. Positions go through uProj alone, so a quad has to be given in whatever space the
// last Begin projects from: world units, pixels or plain device coordinates.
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

// Turns a failed compile into an exception carrying the driver's log, so callers that get a value
// back hold a compiled shader. The log has to be read before the shader is deleted.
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

// The prologue goes in front of both sources because a #version directive has to come before any
// other code. Throws like Compile when linking fails, otherwise the caller owns the program.
GLuint Link(const std::string& prologue, const char* vertex, const char* fragment, const char* what) {
  GLuint vs = Compile(GL_VERTEX_SHADER, prologue + vertex, what);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, prologue + fragment, what);
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting an attached shader just marks it: GL frees it together with the program, so no shader
  // names need to be kept.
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
  // The run counts indices, not triangles or bytes. DrawMesh turns `first` into a byte offset and
  // merges two runs when one starts where the other ended, which relies on the chunks being stored
  // in index order.
  GLsizei first = 0, count = 0;  // in indices
  Vector3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
};

// Holds bare GL names with no destructor: a copy refers to the same objects, so exactly one holder
// may pass them to Release. Bounds are in the mesh's own space and BoundsOf carries them into the
// world.
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  Vector3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
  std::vector<MeshChunk> chunks;  // set for meshes drawn patch by patch (the water)
};

/// Sorts the triangles of a flat mesh into a grid of patches over its XZ extent and
/// returns the patches' index runs, so that the patches out of sight can be left out.
std::vector<MeshChunk> ChunkTriangles(MeshData& data, int cells) {
  // One bucket per grid cell, row by row along z. Must run before Upload because it rewrites
  // data.indices into bucket order; the vertices stay where they are, so shared vertices at patch
  // borders remain shared.
  std::vector<std::vector<std::uint32_t>> buckets(static_cast<std::size_t>(cells * cells));
  // The lower bound on the extent prevents a division by zero for a mesh that has no width or
  // depth.
  const Vector3 size = glm::max(data.boundsMax - data.boundsMin, Vector3{1e-6f, 1e-6f, 1e-6f});
  for (std::size_t t = 0; t + 2 < data.indices.size(); t += 3) {
    Vector3 centre = (data.vertices[data.indices[t]].position + data.vertices[data.indices[t + 1]].position +
                      data.vertices[data.indices[t + 2]].position) / 3.0f;
    // A triangle belongs to the cell of its centre, so it is never split. With an extent of 48 and
    // 24 cells, a centre 7 units from the minimum gives 3.5 and lands in cell 3; the clamp catches
    // a centre exactly on the far edge, which would give 24.
    int cx = std::clamp(static_cast<int>((centre.x - data.boundsMin.x) / size.x * static_cast<float>(cells)), 0, cells - 1);
    int cz = std::clamp(static_cast<int>((centre.z - data.boundsMin.z) / size.z * static_cast<float>(cells)), 0, cells - 1);
    auto& bucket = buckets[static_cast<std::size_t>(cz * cells + cx)];
    bucket.insert(bucket.end(), data.indices.begin() + static_cast<std::ptrdiff_t>(t),
                  data.indices.begin() + static_cast<std::ptrdiff_t>(t + 3));
  }
  std::vector<MeshChunk> chunks;
  data.indices.clear();
  for (const auto& bucket : buckets) {
    // Empty cells produce no chunk, so every stored chunk has at least one triangle and real
    // bounds instead of the inverted starting values.
    if (bucket.empty()) continue;
    MeshChunk chunk;
    chunk.first = static_cast<GLsizei>(data.indices.size());
    chunk.count = static_cast<GLsizei>(bucket.size());
    chunk.boundsMin = Vector3{1e30f, 1e30f, 1e30f};
    chunk.boundsMax = Vector3{-1e30f, -1e30f, -1e30f};
    // The bounds come from the triangles' own vertices and not from the grid cell, since a
    // triangle may stick out of the cell its centre lies in. Using the cell would cull triangles
    // that are still partly in view.
    for (std::uint32_t i : bucket) {
      chunk.boundsMin = glm::min(chunk.boundsMin, data.vertices[i].position);
      chunk.boundsMax = glm::max(chunk.boundsMax, data.vertices[i].position);
    }
    data.indices.insert(data.indices.end(), bucket.begin(), bucket.end());
    chunks.push_back(chunk);
  }
  return chunks;
}

// Needs a current GL context. The returned names belong to the caller, which must hand them to
// Release.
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
  // The index buffer binding is recorded in the bound vertex array, so this has to happen while
  // m.vao is bound. DrawMesh later binds the vertex array alone and gets the indices with it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
  glEnableVertexAttribArray(0);
  // Each pointer call captures the buffer bound to GL_ARRAY_BUFFER at that moment. Locations 0 to
  // 3 must match aPos, aNormal, aTint and aHull in the mesh vertex shader.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, tint)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, hullNormal)));
  // Unbinding keeps later buffer bindings from changing this mesh's vertex array.
  glBindVertexArray(0);
  return m;
}

// Resetting the struct afterwards clears the names, so a second call does nothing, and RoadFor can
// tell by a zero vao that there is no mesh to reuse.
void Release(GpuMesh& m) {
  if (m.vao) glDeleteVertexArrays(1, &m.vao);
  if (m.vbo) glDeleteBuffers(1, &m.vbo);
  if (m.ibo) glDeleteBuffers(1, &m.ibo);
  m = GpuMesh{};
}

// Seventeen floats without padding, 68 bytes: position 3, uv 2, colour 4, second colour 4,
// parameters 4. The constructor derives the attribute offsets from those sizes, so a field added
// or moved here must be matched there and in the batch vertex shader.
struct BatchVertex {
  float x, y, z;
  float u, v;
  float r, g, b, a;
  float r2, g2, b2, a2;
  float kind, p1, p2, p3;
};

// The largest count that 16-bit indices can address: 16384 quads of 4 vertices use the numbers 0
// to 65535. Raising it would make the index values built in the constructor wrap round.
constexpr int kMaxBatchQuads = 16384;

// The meshes the renderer treats specially, by number.
const int kBoxMesh = MeshName::IdOf("box");
// A road has no fixed geometry: MeshFor builds it from the SplineComputer on the same object, and
// Gather draws it without a model matrix.
const int kRoadMesh = MeshName::IdOf("road");
// Selects the patch-wise mesh in MeshFor, and in DrawMesh the program whose vertex shader moves
// the surface with time.
const int kWaterMesh = MeshName::IdOf("water");

// Scales the colour channels and the opacity separately, so a button's lip can be darker than its
// face without becoming more see-through.
Color Scaled(Color c, float rgb, float a = 1) { return {c.r * rgb, c.g * rgb, c.b * rgb, c.a * a}; }

// One mesh as it will be drawn this frame. The pointers are borrowed from the scene and from the
// mesh caches, so an item must not outlive the frame; that is why stale roads are evicted after
// the drawing.
struct DrawItem {
  MeshRenderer* renderer = nullptr;
  const GpuMesh* mesh = nullptr;
  Matrix4 model{1};
  Color color;
  bool lit = true;
  bool water = false;
  float tile = 0;  // world units of the floor tiles, 0 for none
  float distance = 0;
  Outline* outline = nullptr;
};

// A disc lying flat in the XZ plane at `centre`, with the radius in world units and a strength
// that multiplies the shadow's opacity.
struct ShadowItem {
  Vector3 centre;
  float radius;
  float strength;
};

// `canvas` is null for a text with no canvas above it; the label is then scaled by 0.01 world
// units per text unit. `distance` is measured along the camera's forward axis.
struct WorldLabel {
  Text* text;
  Canvas* canvas;
  float distance;
};

struct WorldBox {
  Vector3 min, max;
};

}  // namespace

// Keeps GL objects and caches across frames next to the lists of the current frame. SetCamera has
// to come before Gather, which culls and measures distance with the camera fields, and Gather
// before the drawing methods, which read its lists.
struct GlRenderer::Impl {
  RendererOptions options;
  static constexpr int kKinds = 8;
  static constexpr int kSurfaces = 3;  // plain, tiled floor, water
  GLuint meshPrograms[kSurfaces] = {};
  int meshSurface = -1;  // the mesh program in use, -1 for none
  GLuint batchPrograms[kKinds] = {};
  GLint batchProjs[kKinds] = {};
  GLint batchAtlases[kKinds] = {};
  // Every quad waiting in `batch` has this shape kind, because one Flush draws them all with a
  // single program.
  int batchKind = 0;
  Matrix4 batchProjection{1};
  GLuint batchVao = 0, batchVbo = 0, batchIbo = 0, atlasTexture = 0;
  std::unique_ptr<GlyphAtlas> atlas;
  // Owns the named meshes by mesh name. Elements of an unordered_map stay at their address when it
  // grows, so the pointers kept in meshById and in the draw items remain valid.
  std::unordered_map<std::string, GpuMesh> meshes;
  // By mesh number (MeshName::Id): looked up once, null for a name with no mesh.
  struct MeshSlot {
    const GpuMesh* mesh = nullptr;
    bool looked = false;
  };
  // Indexed by mesh number and grown on demand. `looked` tells a name that was tried and has no
  // mesh from one that has not been tried yet, so an unknown name is not looked up again every
  // frame.
  std::vector<MeshSlot> meshById;
  struct RoadCache {
    GpuMesh mesh;
    std::vector<Vector3> points;
    float width = 0;
    long long lastFrame = 0;
  };
  // Keyed by the spline's address. RoadFor compares the stored points and width on each use, so a
  // different spline that turns up at a reused address still gets its own geometry.
  std::unordered_map<const SplineComputer*, RoadCache> roads;
  std::unordered_set<std::string> warned;

  // Uniform locations, one set per mesh program.
  struct MeshUniforms {
    GLint model, viewProj, normalMat, outline, time, color, lit, lightDir, lightColor, ambient, cameraPos, fogColor,
        fog, tile;
  } mus[kSurfaces]{};

  // Per-frame lists, kept to reuse their storage.
  std::vector<DrawItem> opaque, transparent;
  std::vector<ShadowItem> shadows;
  std::vector<WorldBox> grounds;
  std::vector<WorldBox> occluders;  // opaque axis-aligned boxes: stages, floors
  // Filled side by side by DrawMesh: entry i of both lists describes one draw call, with an index
  // count here and a byte offset in the other.
  std::vector<GLsizei> runCounts;
  std::vector<const void*> runOffsets;
  std::vector<WorldLabel> labels;
  std::vector<bool> labelShown;          // per label, after CullCoveredLabels
  std::vector<std::size_t> labelOrder;   // reused every frame: no steady-state allocation
  std::vector<long long> labelValue;
  std::vector<Rect> labelRects;
  // Kept at 1 or more, unlike width and height, because label positions are scaled by them.
  int viewWidth = 1, viewHeight = 1;
  std::vector<LineRenderer*> lines;
  std::vector<ParticleSystem*> particles;
  std::vector<Canvas*> canvases;
  std::vector<BatchVertex> batch;
  std::vector<SplineComputer::Sample> samples;

  struct LayoutCache {
    std::string text;
    float size = 0, maxWidth = 0;
    std::vector<TextLayout::Line> lines;
    long long lastFrame = 0;
  };
  // The key is an address that identifies the text's owner, such as a Text component or a GUI
  // label. It is compared and never followed, so it may belong to an object that is gone by now.
  std::unordered_map<const void*, LayoutCache> layouts;

  Matrix4 viewProj{1};
  Vector3 cameraPos{0, 0, 0}, cameraRight{1, 0, 0}, cameraUp{0, 1, 0}, cameraForward{0, 0, 1};
  int width = 0, height = 0;
  int drawCalls = 0;
  long long frame = 0;
  float time = 0;

  // insert reports whether the key was new, so each key logs one line in the renderer's lifetime
  // however many frames repeat the problem.
  void Warn(const std::string& key, const std::string& line) {
    if (warned.insert(key).second) Debug::Log(line);
  }

  /// A renderer whose first material the table does not have: said once per name.
  void WarnMaterial(const MeshRenderer& renderer) {
    // The set is checked first so that a missing material costs one thrown exception and not one
    // per frame. Find is called for the message its DataError carries; its result is dropped.
    const std::string& name = renderer.materials.FirstName();
    const std::string key = "material:" + name;
    if (warned.contains(key)) return;
    try {
      Material::Find(name);
    } catch (const DataError& error) {
      Warn(key, std::string("Renderer: ") + error.what() + " (on " + renderer.gameObject.Describe() +
                    "); drawn in magenta");
    }
  }

  // [SECTION] batch ---------------------------------------------------------------------------

  void Quad(const Vector3 (&p)[4], const Vector2 (&uv)[4], Color c, Color c2, float kind, float p1 = 0, float p2 = 0,
            float p3 = 0) {
    // A quad joins the batch just when it has the same shape and still fits. The pending quads are
    // flushed before the kind changes, since Flush picks its program by batchKind; this also keeps
    // the drawing order when shapes alternate. At 65532 vertices one more quad fits exactly, at
    // 65536 the batch goes out first.
    int k = static_cast<int>(kind);
    if (k != batchKind || batch.size() + 4 > static_cast<std::size_t>(kMaxBatchQuads) * 4) {
      Flush();
      batchKind = std::clamp(k, 0, kKinds - 1);
    }
    for (int i = 0; i < 4; ++i)
      batch.push_back({p[i].x, p[i].y, p[i].z, uv[i].x, uv[i].y, c.r, c.g, c.b, c.a, c2.r, c2.g, c2.b, c2.a, kind, p1,
                       p2, p3});
  }

  /// A screen rectangle in pixels (y down) as a flat-plane quad.
  void ScreenQuad(float x0, float y0, float x1, float y1, Vector2 uv0, Vector2 uv1, Color c, Color c2, float kind,
                  float p1 = 0, float p2 = 0, float p3 = 0) {
    // Corners run top left, top right, bottom right, bottom left, the order the shared index list
    // expects: triangles 0-1-2 and 0-2-3.
    Quad({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}},
         {{uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}, {uv0.x, uv1.y}}, c, c2, kind, p1, p2, p3);
  }

  void RoundedRect(const Rect& r, float radius, Color c, float blur = 0) {
    // An invisible or empty rectangle is dropped here, so callers need no checks of their own.
    if (c.a <= 0 || r.width <= 0 || r.height <= 0) return;
    float hx = r.width / 2, hy = r.height / 2, pad = blur + 1.5f;
    // A radius beyond half the shorter side would break the distance formula, so it is cut there.
    // A square with a radius of half its side therefore comes out as a circle, which the joystick
    // and circle images rely on.
    radius = std::clamp(radius, 0.0f, std::min(hx, hy));
    // The quad is larger than the shape so that the smoothed edge and the blur have pixels to fade
    // over. For 100 by 40 without blur the half sizes are 50 and 20, the pad is 1.5 and the uv
    // runs from -51.5 to 51.5 across: the shader measures in pixels from the centre.
    ScreenQuad(r.x - pad, r.y - pad, r.x + r.width + pad, r.y + r.height + pad, {-hx - pad, -hy - pad},
               {hx + pad, hy + pad}, c, {blur, 0, 0, 0}, 2, hx, hy, radius);
  }

  // Quads already queued belong to the old projection, so they are drawn before it is replaced.
  // Must be called before the first Quad of a pass that uses another coordinate space.
  void Begin(const Matrix4& projection) {
    Flush();
    batchProjection = projection;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
  }

  // Leaves blending, depth and culling as they are: the caller sets those, so it must flush before
  // changing them or queued quads would be drawn under the new state.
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
    // Four vertices make six indices: 3 quads are 12 vertices and 18 indices. The index list is
    // bound with the vertex array and is the same for every batch, so it is never uploaded again.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
    ++drawCalls;
    // clear keeps the capacity, so a steady frame fills the batch without allocating.
    batch.clear();
  }

  // [SECTION] gather --------------------------------------------------------------------------

  const GpuMesh* MeshFor(MeshRenderer& renderer, const MeshFilter& filter) {
    // Null means that the object is not drawn. Roads depend on a spline and go through their own
    // cache; other meshes are built once per name and shared by the objects that use it.
    const int id = filter.mesh.Id();
    if (id == kRoadMesh) {
      auto* spline = renderer.gameObject.GetComponent<SplineComputer>();
      if (!spline) {
        Warn("road:" + renderer.gameObject.name,
             "Renderer: the road mesh of " + renderer.gameObject.Describe() + " needs a SplineComputer on the object");
        return nullptr;
      }
      // Only the X scale reaches the road, as a factor on its width, since the mesh is drawn with
      // an identity matrix.
      return RoadFor(*spline, renderer.transform.LossyScale().x);
    }
    const auto at = static_cast<std::size_t>(id);
    if (at < meshById.size() && meshById[at].looked) return meshById[at].mesh;
    // The resize can move the slots, so the reference to one is taken after it. The meshes the
    // slots point to are stored elsewhere and do not move.
    if (meshById.size() <= at) meshById.resize(at + 1);
    MeshSlot& slot = meshById[at];
    // Set before the name is checked, so that a failure is remembered too and later calls return
    // the stored null.
    slot.looked = true;
    const std::string& name = filter.mesh.str();
    if (!IsKnownMeshName(name)) {
      Warn("mesh:" + name, "Renderer: unknown mesh \"" + name + "\" on " + renderer.gameObject.Describe() +
                               "; it is not drawn");
      return nullptr;
    }
    MeshData data = BuildNamedMesh(name);
    // The water spreads far under the stage; drawn in patches, the hidden ones are skipped.
    std::vector<MeshChunk> chunks;
    // ChunkTriangles reorders the indices, so it has to run before Upload copies them to the GPU.
    if (id == kWaterMesh) chunks = ChunkTriangles(data, 24);
    GpuMesh& uploaded = meshes.emplace(name, Upload(data)).first->second;
    uploaded.chunks = std::move(chunks);
    slot.mesh = &uploaded;
    return &uploaded;
  }

  const GpuMesh* RoadFor(const SplineComputer& spline, float scaleX) {
    RoadCache& cache = roads[&spline];
    // Marks the road as used in this frame, which holds EvictStale off. It is done even when the
    // geometry turns out to be unchanged.
    cache.lastFrame = frame;
    // Six units wide at scale 1; the lower bound keeps a zero or negative scale from giving a
    // ribbon without width.
    const float width = 6.0f * std::max(scaleX, 0.01f);
    // The cached mesh is kept as long as width, point count and each point position are exactly
    // equal. Moving one point rebuilds the whole ribbon.
    bool same = cache.mesh.vao && cache.width == width && cache.points.size() == spline.points.size();
    for (int i = 0; same && i < spline.PointCount(); ++i)
      same = cache.points[static_cast<std::size_t>(i)] == spline.GetPointPosition(i);
    if (same) return &cache.mesh;
    cache.points.resize(spline.points.size());
    for (int i = 0; i < spline.PointCount(); ++i) cache.points[static_cast<std::size_t>(i)] = spline.GetPointPosition(i);
    cache.width = width;
    // The old GL objects go before the new ones are stored, otherwise their names would be lost.
    // It also leaves an empty mesh behind when no ribbon can be built, so the next frame tries
    // again.
    Release(cache.mesh);
    samples.clear();
    if (spline.PointCount() >= 2) {
      // About one sample per 0.6 units of length: a length of 30.3 gives 50 steps and 51 samples,
      // both ends included. At least 8 steps keep a short curve round, and at most 4000 bound the
      // mesh, so roads beyond 2400 units get longer steps.
      int steps = std::clamp(static_cast<int>(spline.Length() / 0.6), 8, 4000);
      for (int i = 0; i <= steps; ++i) samples.push_back(spline.Evaluate(static_cast<double>(i) / steps));
    }
    MeshData data = BuildRibbon(samples, width);
    if (data.indices.empty()) return nullptr;
    cache.mesh = Upload(data);
    return &cache.mesh;
  }

  static WorldBox BoundsOf(const Matrix4& model, const GpuMesh& mesh) {
    WorldBox box{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
    // The three low bits of i choose between minimum and maximum on x, y and z: i = 5 takes the
    // maximum x, minimum y and maximum z. The box around all eight moved corners holds the mesh
    // under any rotation, though it may be larger than needed.
    for (int i = 0; i < 8; ++i) {
      Vector3 local{(i & 1) ? mesh.boundsMax.x : mesh.boundsMin.x, (i & 2) ? mesh.boundsMax.y : mesh.boundsMin.y,
                    (i & 4) ? mesh.boundsMax.z : mesh.boundsMin.z};
      Vector3 w = Vector3(model * Vector4(local, 1));
      box.min = glm::min(box.min, w);
      box.max = glm::max(box.max, w);
    }
    return box;
  }

  bool Visible(const WorldBox& box) const {
    // Outside when every corner lies beyond the same clip plane.
    int outside[6] = {0, 0, 0, 0, 0, 0};
    // Compares in clip space without dividing by w, so corners behind the eye need no special
    // case.
    for (int i = 0; i < 8; ++i) {
      Vector4 p = viewProj * Vector4((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                                     (i & 4) ? box.max.z : box.min.z, 1);
      outside[0] += p.x < -p.w;
      outside[1] += p.x > p.w;
      outside[2] += p.y < -p.w;
      outside[3] += p.y > p.w;
      outside[4] += p.z < -p.w;
      outside[5] += p.z > p.w;
    }
    // Errs towards drawing: a box whose corners are outside different planes counts as visible
    // even if none of it shows. A box that is reported invisible cannot touch the view.
    for (int k : outside)
      if (k == 8) return false;
    return true;
  }

  static bool AxisAligned(const Matrix4& m) {
    // GLM stores columns first, so m[0][0], m[1][1] and m[2][2] are the axis scales and the other
    // entries of the upper 3 by 3 come from rotation or shear. The tolerance grows with the scale.
    // A box turned by a quarter turn fails the test, which costs a missed occluder and no wrong
    // picture.
    const float scale = std::max({std::fabs(m[0][0]), std::fabs(m[1][1]), std::fabs(m[2][2]), 1e-6f});
    const float off = std::max({std::fabs(m[0][1]), std::fabs(m[0][2]), std::fabs(m[1][0]), std::fabs(m[1][2]),
                                std::fabs(m[2][0]), std::fabs(m[2][1]), std::fabs(m[0][3]), std::fabs(m[1][3]),
                                std::fabs(m[2][3])});
    return off <= scale * 1e-5f && std::fabs(m[3][3] - 1) < 1e-6f;
  }

  /// True when the opaque top face of an occluder lies between the camera and every
  /// corner of `box`, so that the depth test would reject all of it anyway.
  bool Hidden(const WorldBox& box) const {
    // Each occluder is tried alone, so a box covered by two floors together still counts as seen.
    // Both box and top face are convex, which is why testing the eight corners is enough.
    for (const WorldBox& o : occluders) {
      const float top = o.max.y;
      // The camera must be above the face and the box wholly below it. That also keeps the divisor
      // further down positive, since every corner is then lower than the camera.
      if (cameraPos.y <= top + 1e-3f || box.max.y >= top - 1e-3f) continue;
      bool all = true;
      for (int i = 0; i < 8 && all; ++i) {
        Vector3 p{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y, (i & 4) ? box.max.z : box.min.z};
        // Where the ray from the camera to the corner crosses the top face's plane.
        float t = (cameraPos.y - top) / (cameraPos.y - p.y);
        // With the camera at height 10, the face at 0 and a corner at -2, t is 10 / 12, so the ray
        // meets the face five sixths of the way to the corner.
        Vector3 x = cameraPos + (p - cameraPos) * t;
        all = x.x > o.min.x && x.x < o.max.x && x.z > o.min.z && x.z < o.max.z;
      }
      if (all) return true;
    }
    return false;
  }

  // Gives a simple motion to models without joints, from the state's name and the seconds spent in
  // it. A name that is not listed gets the idle breathing, a height change of 2.5% either way.
  static Matrix4 AnimationOffset(const Animator& animator) {
    const float t = animator.stateTime;
    const std::string& s = animator.state;
    Matrix4 m{1};
    if (s == "Walk" || s == "Run") {
      m = glm::translate(m, Vector3{0, std::fabs(std::sin(t * 9)) * 0.12f, 0});
      m = glm::rotate(m, glm::radians(std::sin(t * 9) * 5), Vector3{0, 0, 1});
    } else if (s == "Dance") {
      m = glm::translate(m, Vector3{0, std::fabs(std::sin(t * 5)) * 0.2f, 0});
      m = glm::rotate(m, glm::radians(std::sin(t * 5) * 30), Vector3{0, 1, 0});
    } else if (s == "Punch") {
      // Half a sine wave over 0.35 seconds: k is 0 at the start, 1 at 0.175 s with the full reach
      // of 0.35 units and a 10 degree lean, and back to about 0 at the end. The clamp holds that
      // rest pose if the state lasts longer.
      float k = std::sin(std::clamp(t / 0.35f, 0.0f, 1.0f) * 3.14159265f);
      m = glm::translate(m, Vector3{0, 0, k * 0.35f});
      m = glm::rotate(m, glm::radians(k * 10), Vector3{1, 0, 0});
    } else {
      m = glm::scale(m, Vector3{1, 1 + 0.025f * std::sin(t * 2.5f), 1});
    }
    return m;
  }

  // Rebuilds the per-frame lists from the live components and sorts them for drawing. The camera
  // must already be set for this frame, because visibility and distances are worked out here.
  void Gather() {
    opaque.clear();
    transparent.clear();
    shadows.clear();
    grounds.clear();
    occluders.clear();
    labels.clear();
    lines.clear();
    particles.clear();
    canvases.clear();
    struct Shadowed {
      WorldBox box;
    };
    // Static so that its storage survives between frames; it is emptied here because the previous
    // frame's boxes are still in it.
    static thread_local std::vector<Shadowed> shadowed;
    shadowed.clear();

    // Each kind through its own list, so the cost follows what is drawn, not the scene.
    typed_registry::ForEach<MeshRenderer>([&](MeshRenderer* renderer) {
      if (renderer->destroyMarked || !renderer->IsActiveAndEnabled()) return;
      auto* filter = renderer->gameObject.GetComponent<MeshFilter>();
      if (!filter) return;
      const GpuMesh* mesh = MeshFor(*renderer, *filter);
      if (!mesh) return;
      const int meshId = filter->mesh.Id();
      DrawItem item;
      item.renderer = renderer;
      item.mesh = mesh;
      bool road = meshId == kRoadMesh;
      // Road vertices are used as world positions, so applying the object's transform would move
      // them a second time.
      item.model = road ? Matrix4{1} : renderer->transform.LocalToWorldMatrix();
      // Taken from the resting pose, before any sway is added. Objects with a blob shadow cast
      // one, and all others can receive one; both are recorded before the visibility test, so a
      // floor or caster out of view still counts for a shadow that is in view.
      WorldBox box = BoundsOf(item.model, *mesh);
      if (renderer->blobShadow)
        shadowed.push_back({box});
      else
        grounds.push_back(box);
      if (!Visible(box)) return;
      if (!road)
        if (Animator* animator = renderer->gameObject.GetComponentInParent<Animator>())
          // A jointed figure is posed by the animator itself; only a plain model sways.
          if (animator->IsActiveAndEnabled() && !animator->HasJoints()) {
            Matrix4 a = animator->transform.LocalToWorldMatrix();
            // Read from the right: the model goes into the world, then into the animator's own
            // space, gets the offset there and goes back. A bob or turn therefore happens about
            // the animator's origin and axes, even when the mesh is on a child object.
            item.model = a * AnimationOffset(*animator) * glm::inverse(a) * item.model;
          }
      const Material* material = renderer->materials.First();
      if (!material) WarnMaterial(*renderer);
      item.color = material ? material->color : Color{1, 0, 1, 1};
      item.lit = material ? material->lit : false;
      item.water = meshId == kWaterMesh;
      // Tiles go on lit surfaces that are large and low: more than 40 square units seen from above
      // and less than 3 units high. A floor of 10 by 10 by 1 qualifies, a 5 by 5 platform with its
      // 25 square units does not.
      if (!item.water && item.lit && (box.max.x - box.min.x) * (box.max.z - box.min.z) > 40 &&
          box.max.y - box.min.y < 3)
        item.tile = 2;
      if (auto* outline = renderer->gameObject.GetComponent<Outline>())
        if (outline->Enabled()) item.outline = outline;
      Vector3 centre = (box.min + box.max) * 0.5f;
      // Depth along the view axis, not the straight distance to the eye, and taken at the centre
      // of the box.
      item.distance = glm::dot(centre - cameraPos, cameraForward);
      // An object with a missing material goes to the opaque list in magenta. A colour with an
      // alpha below 0.999 is blended even if the material is not marked transparent.
      if (material && (material->transparent || material->color.a < 0.999f))
        transparent.push_back(item);
      else
      {
        opaque.push_back(item);
        // Only unturned opaque boxes may hide others, since Hidden and CoveredRows treat the top
        // of the bounds as solid. The bounds are taken again because the sway may have changed the
        // matrix since `box` was computed.
        if (meshId == kBoxMesh && AxisAligned(item.model)) occluders.push_back(BoundsOf(item.model, *mesh));
      }
    });
    typed_registry::ForEach<LineRenderer>([&](LineRenderer* line) {
      if (!line->destroyMarked && line->IsActiveAndEnabled() && line->PositionCount() >= 2) lines.push_back(line);
    });
    typed_registry::ForEach<ParticleSystem>([&](ParticleSystem* system) {
      if (!system->destroyMarked && system->IsActiveAndEnabled() && !system->Particles().empty())
        particles.push_back(system);
    });
    typed_registry::ForEach<Canvas>([&](Canvas* canvas) {
      // World-space canvases are left out here: their texts are picked up as world labels below,
      // and the screen pass would place them in pixels.
      if (!canvas->destroyMarked && canvas->IsActiveAndEnabled() && !canvas->worldSpace) canvases.push_back(canvas);
    });
    typed_registry::ForEach<Text>([&](Text* text) {
      if (text->destroyMarked || !text->IsActiveAndEnabled()) return;
      Canvas* canvas = text->gameObject.GetComponentInParent<Canvas>();
      if (!canvas || canvas->worldSpace) {
        Vector3 at = text->transform.Position();
        // A generous guess at the text's extent, three times its size: at size 60 and 0.01 units
        // it is 1.8 world units in each direction. The exact layout is left for labels that pass
        // this test.
        float reach = text->fontSize * (canvas ? canvas->worldUnitsPerUnit : 0.01f) * 3;
        if (!Visible(WorldBox{at - Vector3{reach, reach, reach}, at + Vector3{reach, reach, reach}})) return;
        labels.push_back({text, canvas, glm::dot(at - cameraPos, cameraForward)});
      }
    });

    // Shadows fall on the highest surface under the object that is not above it.
    for (const Shadowed& s : shadowed) {
      Vector3 centre = (s.box.min + s.box.max) * 0.5f;
      // The huge negative start marks that nothing was found below. The shadow then lies at the
      // object's own foot, as if it stood on the ground.
      float ground = -1e30f;
      // Only the object's centre is tested against each surface, by its bounds from above. The
      // 0.05 of slack still accepts a floor into which the object sinks slightly.
      for (const WorldBox& g : grounds)
        if (centre.x >= g.min.x && centre.x <= g.max.x && centre.z >= g.min.z && centre.z <= g.max.z &&
            g.max.y <= s.box.min.y + 0.05f)
          ground = std::max(ground, g.max.y);
      if (ground < -1e29f) ground = s.box.min.y;
      float height = std::max(0.0f, s.box.min.y - ground);
      // The shadow widens and fades with height. An object 1 unit wide and 2 units above the floor
      // gets a radius of 0.62 * 1.3 = 0.806 and a strength of 1 - 2 / 5 = 0.6; from 3.25 units up
      // the strength stays at 0.35.
      float radius = std::max(s.box.max.x - s.box.min.x, s.box.max.z - s.box.min.z) * 0.62f * (1 + height * 0.15f);
      float strength = std::clamp(1 - height / 5, 0.35f, 1.0f);
      WorldBox area{{centre.x - radius, ground, centre.z - radius}, {centre.x + radius, ground + 0.02f, centre.z + radius}};
      // Lifted 0.015 above the surface, since a disc at the same height would flicker against the
      // floor in the depth test.
      if (Visible(area)) shadows.push_back({{centre.x, ground + 0.015f, centre.z}, radius, strength});
    }

    // Canvases are painted in ascending order, so a higher sortingOrder ends up on top. The stable
    // sort keeps equal ones in the order they were gathered, which stops them from swapping
    // between frames.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    // Opaque front to back: the depth test then rejects hidden pixels before shading.
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
    // Far to near, because blended surfaces do not write depth and must be painted over what lies
    // behind them. The labels below are sorted the same way for the same reason.
    std::sort(transparent.begin(), transparent.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
    std::sort(labels.begin(), labels.end(),
              [](const WorldLabel& a, const WorldLabel& b) { return a.distance > b.distance; });
  }

  // [SECTION] world ---------------------------------------------------------------------------

  void SetCamera(const Camera* camera, int w, int h) {
    viewWidth = std::max(w, 1);
    viewHeight = std::max(h, 1);
    // A zero height would divide by zero, so the aspect falls back to 1.
    float aspect = h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1;
    // Without a camera the scene is seen from a fixed point above and behind the origin, looking
    // at it.
    if (!camera) {
      cameraPos = {0, 10, -10};
      viewProj = glm::perspectiveLH_NO(glm::radians(50.0f), aspect, 0.3f, 500.0f) *
                 glm::lookAtLH(cameraPos, Vector3{0, 0, 0}, Vector3{0, 1, 0});
      cameraForward = glm::normalize(-cameraPos);
      return;
    }
    Quaternion rotation = camera->transform.Rotation();
    cameraPos = camera->transform.Position();
    cameraRight = rotation * Vector3{1, 0, 0};
    cameraUp = rotation * Vector3{0, 1, 0};
    cameraForward = rotation * Vector3{0, 0, 1};
    // The inverse of the camera's placement: move the world by the negated position, then turn it
    // back. The conjugate is the inverse just for a unit quaternion.
    Matrix4 view = glm::mat4_cast(glm::conjugate(rotation)) * glm::translate(Matrix4{1}, -cameraPos);
    // The limits keep the projection valid for any component values: near above zero, far beyond
    // near, and an angle short of 180 degrees, where the tangent has no finite value.
    float nearClip = std::max(camera->nearClip, 0.01f);
    float farClip = std::max(camera->farClip, nearClip + 0.1f);
    float fov = std::clamp(camera->fieldOfView, 1.0f, 179.0f);
    viewProj = glm::perspectiveLH_NO(glm::radians(fov), aspect, nearClip, farClip) * view;
  }

  void SetupMeshProgram(const Light* light, Color fog) {
    // Direction, colours and strength used when the scene has no light.
    Vector3 dir{0.3f, -0.8f, 0.5f};
    Color lightColor{1, 0.97f, 0.92f, 1};
    Color ambient{0.55f, 0.6f, 0.7f, 1};
    float intensity = 1;
    if (light) {
      dir = light->transform.Forward();
      lightColor = light->color;
      ambient = light->ambient;
      intensity = light->intensity;
    }
    dir = glm::normalize(dir);
    // Uniforms belong to a program, so the frame's values go to all three. The ones that differ
    // per mesh are set in DrawMesh.
    for (int k = 0; k < kSurfaces; ++k) {
      const MeshUniforms& mu = mus[k];
      glUseProgram(meshPrograms[k]);
      glUniformMatrix4fv(mu.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
      glUniform3f(mu.lightDir, dir.x, dir.y, dir.z);
      glUniform3f(mu.lightColor, lightColor.r * intensity, lightColor.g * intensity, lightColor.b * intensity);
      glUniform3f(mu.ambient, ambient.r, ambient.g, ambient.b);
      glUniform3f(mu.cameraPos, cameraPos.x, cameraPos.y, cameraPos.z);
      glUniform3f(mu.fogColor, fog.r, fog.g, fog.b);
      // Fog starts at 45 units and is full at 160, and the shader squares the fraction: at 102.5
      // units the fraction is 0.5 and the fog covers a quarter of the colour.
      glUniform2f(mu.fog, 45.0f, 160.0f);
      glUniform1f(mu.time, time);
    }
    // The loop leaves the last program bound. Recording it lets DrawMesh skip needless switches,
    // and it makes another call of this method necessary once the batch has used its own programs.
    meshSurface = kSurfaces - 1;
  }

  void DrawMesh(const DrawItem& item, bool outlinePass) {
    // The hull of a water mesh keeps the waves so that it hugs the surface; every other
    // hull is one flat colour.
    const int surface = item.water ? 2 : (!outlinePass && item.tile > 0 ? 1 : 0);
    if (surface != meshSurface) {
      glUseProgram(meshPrograms[surface]);
      meshSurface = surface;
    }
    const MeshUniforms& mu = mus[surface];
    glUniformMatrix4fv(mu.model, 1, GL_FALSE, glm::value_ptr(item.model));
    // The inverse transpose keeps normals at right angles to their faces under uneven scaling; the
    // plain matrix would tilt them.
    glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix3fv(mu.normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
    if (outlinePass) {
      const Color& c = item.outline->color;
      // The hull is unlit and opaque whatever alpha the outline colour has. The vertex shader
      // pushes it out along aHull by the outline width, in world units.
      glUniform4f(mu.color, c.r, c.g, c.b, 1);
      glUniform1f(mu.lit, 0);
      glUniform1f(mu.outline, std::max(item.outline->width, 0.0f));
    } else {
      glUniform4f(mu.color, item.color.r, item.color.g, item.color.b, item.color.a);
      glUniform1f(mu.lit, item.lit ? 1.0f : 0.0f);
      // Has to be reset, because the program keeps the width from the last hull drawn with it and
      // the mesh would come out swollen. uTile is looked up in all three programs, and GL ignores
      // a set on the location -1 it gives where the uniform is unused.
      glUniform1f(mu.outline, 0);
      glUniform1f(mu.tile, item.tile);
    }
    glBindVertexArray(item.mesh->vao);
    if (item.mesh->chunks.empty()) {
      glDrawElements(GL_TRIANGLES, item.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
      ++drawCalls;
      return;
    }
    // Patch by patch: out of view or under an opaque floor, a patch would cost the
    // rasteriser a depth test per pixel and show nothing. Neighbouring runs are merged.
    runCounts.clear();
    runOffsets.clear();
    // No chunk starts at -1, so the first one drawn opens a new run and runCounts.back() is never
    // read on an empty list.
    GLsizei runEnd = -1;
    for (const MeshChunk& chunk : item.mesh->chunks) {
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
        const float side = outlinePass ? std::max(item.outline->width, 0.0f) : 0.0f;
        box.min -= Vector3{side, 0.14f + side, side};
        box.max += Vector3{side, 0.14f + side, side};
      }
      if (!Visible(box) || Hidden(box)) continue;
      // If the chunks 0..30 and 30..90 are both visible they become one call of 90 indices. A
      // skipped chunk between two others leaves runEnd behind, so the next one opens a new run.
      if (chunk.first == runEnd) {
        runCounts.back() += chunk.count;
      } else {
        runCounts.push_back(chunk.count);
        // GL takes the start as a byte offset into the bound index buffer: index 30 is byte 120.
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
    const float top = o.max.y;
    // From below or level with the face its top cannot be seen, so it covers nothing.
    if (cameraPos.y <= top) return false;
    // The face in clip space, cut by the near and far planes as the rasteriser cuts it.
    std::array<Vector4, 12> poly{}, next{};
    int n = 0;
    // The corners go round the face in order, so that neighbouring entries are its edges, as the
    // clipping loop expects.
    for (Vector3 p : {Vector3{o.min.x, top, o.min.z}, Vector3{o.max.x, top, o.min.z}, Vector3{o.max.x, top, o.max.z},
                      Vector3{o.min.x, top, o.max.z}})
      poly[static_cast<std::size_t>(n++)] = viewProj * Vector4(p, 1);
    // Each round cuts the polygon by one plane and keeps the inside, where da is zero or more. A
    // cut adds at most one corner to a convex shape, so the four corners become six at most and
    // fit the array.
    for (float side : {1.0f, -1.0f}) {  // z >= -w, then z <= w
      int m = 0;
      for (int i = 0; i < n; ++i) {
        const Vector4& a = poly[static_cast<std::size_t>(i)];
        const Vector4& b = poly[static_cast<std::size_t>((i + 1) % n)];
        float da = a.w + side * a.z, db = b.w + side * b.z;
        if (da >= 0) next[static_cast<std::size_t>(m++)] = a;
        // The edge crosses the plane at the share da / (da - db): with da = 3 and db = -1 the new
        // corner lies three quarters of the way from a to b.
        if ((da >= 0) != (db >= 0)) next[static_cast<std::size_t>(m++)] = a + (b - a) * (da / (da - db));
      }
      poly = next;
      n = m;
      if (n < 3) return false;
    }
    // One pair per side of the screen, left then right: the rows between which the polygon meets
    // that side. It is convex, so a row inside both ranges is covered from edge to edge. A side
    // that is never met keeps the inverted start values and the result is false.
    float yMin[2] = {1e30f, 1e30f}, yMax[2] = {-1e30f, -1e30f};
    for (int i = 0; i < n; ++i) {
      const Vector4& a4 = poly[static_cast<std::size_t>(i)];
      const Vector4& b4 = poly[static_cast<std::size_t>((i + 1) % n)];
      // Guards the division below: a corner with almost no w has no usable screen position, and
      // the face is then treated as covering nothing.
      if (a4.w <= 1e-6f || b4.w <= 1e-6f) return false;
      Vector2 a{a4.x / a4.w, a4.y / a4.w}, b{b4.x / b4.w, b4.y / b4.w};
      for (int k = 0; k < 2; ++k) {
        const float x = k == 0 ? -1.0f : 1.0f;
        // Skips edges that lie wholly on one side of the screen border and upright ones, which
        // would divide by zero.
        if ((a.x - x) * (b.x - x) > 0 || a.x == b.x) continue;
        float y = a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
        yMin[k] = std::min(yMin[k], y);
        yMax[k] = std::max(yMax[k], y);
      }
    }
    // Two pixels in from the face's edges: the rasteriser's edge rules decide those.
    const float margin = 4.0f / static_cast<float>(std::max(height, 1));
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
    float coveredLo = 0, coveredHi = 0;
    // Keeps only the tallest covered strip. Leaving a second one uncut costs time but changes
    // nothing, as the depth test still hides the sky behind it.
    for (const WorldBox& o : occluders) {
      float lo = 0, hi = 0;
      if (CoveredRows(o, lo, hi) && hi - lo > coveredHi - coveredLo) {
        coveredLo = lo;
        coveredHi = hi;
      }
    }
    auto at = [&](float y) {
      const float t = (y + 1) / 2;
      return Color{background.r + (top.r - background.r) * t, background.g + (top.g - background.g) * t,
                   background.b + (top.b - background.b) * t, 1};
    };
    // With an identity projection the quads are given directly in device coordinates.
    Begin(Matrix4{1});
    // Just in front of the far plane, so it passes where the depth buffer still holds its cleared
    // value and fails behind nearly everything drawn.
    const float z = 0.99999f;
    auto band = [&](float y0, float y1) {
      y0 = std::clamp(y0, -1.0f, 1.0f);
      y1 = std::clamp(y1, -1.0f, 1.0f);
      if (y1 <= y0) return;
      Color c1 = at(y1);
      // Quad takes one colour for all corners, so the top colour is used first and the two bottom
      // corners, the last vertices added, are recoloured in place. This has to happen before
      // anything else is queued or flushed.
      Quad({{-1, y1, z}, {1, y1, z}, {1, y0, z}, {-1, y0, z}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, c1, c1, 0);
      Color c0 = at(y0);
      for (std::size_t i = batch.size() - 2; i < batch.size(); ++i) {
        batch[i].r = c0.r;
        batch[i].g = c0.g;
        batch[i].b = c0.b;
      }
    };
    // With rows -0.8 to 0.3 covered, one band fills -1 to -0.8 and another 0.3 to 1. Both take
    // their colours from the same function of y, so the gradient is not broken by the gap.
    if (coveredHi > coveredLo) {
      band(-1, coveredLo);
      band(coveredHi, 1);
    } else {
      band(-1, 1);
    }
    // Drawn before returning because DrawWorld turns blending on right after.
    Flush();
  }

  void DrawShadows() {
    // Quads lie flat in the XZ plane, with the uv running from -1 to 1 so that the shader can fade
    // by the distance from the centre. They count on the world projection set by the caller's
    // Begin.
    for (const ShadowItem& s : shadows) {
      Vector3 c = s.centre;
      float r = s.radius;
      Quad({{c.x - r, c.y, c.z - r}, {c.x + r, c.y, c.z - r}, {c.x + r, c.y, c.z + r}, {c.x - r, c.y, c.z + r}},
           {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, Color{0.05f, 0.07f, 0.18f, 0.38f * s.strength}, Color{}, 6);
    }
    Flush();
  }

  void DrawLines() {
    for (LineRenderer* line : lines) {
      const auto& p = line->positions;
      float half = std::max(line->width, 0.001f) / 2;
      for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        Vector3 a = p[i], b = p[i + 1];
        Vector3 along = b - a;
        if (glm::length(along) < 1e-6f) continue;
        Vector3 toCamera = cameraPos - (a + b) * 0.5f;
        // A vector across both the segment and the view direction, so the flat strip turns its
        // broad side to the camera. When the segment points straight at the eye the product
        // vanishes and the world's x axis is used.
        Vector3 side = glm::cross(along, toCamera);
        side = glm::length(side) > 1e-6f ? glm::normalize(side) * half : Vector3{half, 0, 0};
        Quad({a - side, a + side, b + side, b - side}, {{-1, 0}, {1, 0}, {1, 0}, {-1, 0}}, line->color, Color{}, 0);
        // Round joints and caps keep the line from looking broken at its corners.
        Disc(b, half, line->color);
        // Each segment puts a disc at its end, which also serves the next one's start; the first
        // point needs its own.
        if (i == 0) Disc(a, half, line->color);
      }
    }
    if (options.debugDraw) {
      for (const Debug::Line& l : Debug::DebugLines()) {
        Vector3 along = l.to - l.from;
        if (glm::length(along) < 1e-6f) continue;
        Vector3 side = glm::cross(along, cameraPos - l.from);
        side = glm::length(side) > 1e-6f ? glm::normalize(side) * 0.03f : Vector3{0.03f, 0, 0};
        Quad({l.from - side, l.from + side, l.to + side, l.to - side}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, l.color,
             Color{}, 0);
      }
    }
    Flush();
  }

  void Disc(Vector3 centre, float radius, Color c) {
    // Built from the camera's axes, so the disc faces the viewer from any angle.
    Vector3 r = cameraRight * radius, u = cameraUp * radius;
    // A hard-edged disc: the rounded-box shape with the radius of its half size.
    Quad({centre - r + u, centre + r + u, centre + r - u, centre - r - u}, {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}, c,
         Color{}, 2, 1, 1, 1);
  }

  void DrawParticles() {
    for (ParticleSystem* system : particles) {
      if (system->screenSpace) continue;
      float scale = std::max(system->transform.LossyScale().x, 0.01f);
      for (const ParticleSystem::Particle& p : system->Particles()) {
        // A particle with no lifetime counts as finished, which gives it zero opacity below and
        // avoids a division by zero.
        float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
        // The size is a full width, hence the last half. With a lifetime of 2 and an age of 1.6, t
        // is 0.8: the particle has shrunk to 60% and, as fading starts at 0.6, its opacity is
        // halved.
        float size = p.size * scale * (1 - 0.5f * t) * 0.5f;
        Color c = p.color;
        c.a *= 1 - std::clamp((t - 0.6f) / 0.4f, 0.0f, 1.0f);
        Vector3 r = cameraRight * size, u = cameraUp * size;
        Quad({p.position - r + u, p.position + r + u, p.position + r - u, p.position - r - u},
             {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}, c, Color{}, 1);
      }
    }
    Flush();
  }

  /// The screen rectangle (pixels) of a world label's text, empty when it lies behind the eye.
  /// Where a world label's text lies: its canvas units to world space, and its box in
  /// canvas units around the pivot. The screen-rectangle test and the drawing share it.
  struct LabelFrame {
    Matrix4 toWorld;
    Rect box;
  };
  static LabelFrame FrameOf(const WorldLabel& label) {
    const Text& text = *label.text;
    const float unit = label.canvas ? label.canvas->worldUnitsPerUnit : 0.01f;
    Vector2 size{0, 0}, pivot{0.5f, 0.5f};
    if (auto* rect = text.gameObject.GetComponent<RectTransform>()) {
      size = rect->sizeDelta;
      pivot = rect->pivot;
    }
    // The box has y down with the pivot at its origin, while the pivot's own y counts from the
    // bottom. A size of 100 by 40 with a central pivot gives x -50 and y -20; with the pivot at
    // the bottom y is -40, so the box lies wholly above it.
    return {glm::scale(text.transform.LocalToWorldMatrix(), Vector3{unit, unit, unit}),
            Rect{-pivot.x * size.x, -(1 - pivot.y) * size.y, size.x, size.y}};
  }

  Rect LabelScreenRect(const WorldLabel& label) {
    Text& text = *label.text;
    const auto [toWorld, box] = FrameOf(label);
    // The same key, size and width as in DrawWorldLabels, so the text is wrapped once and the
    // drawing finds it in the cache.
    const auto& lines = Layout(&text, text.text, text.fontSize, box.width > 0 ? box.width : 0);
    if (lines.empty() || text.fontSize <= 0) return {};
    const float k = text.fontSize / atlas->BakePixels();
    float blockWidth = 0;
    for (const auto& line : lines) blockWidth = std::max(blockWidth, line.width);
    const float blockHeight = (atlas->Ascent() + atlas->Descent()) * k * static_cast<float>(lines.size());
    const Vector2 origin = TextLayout::AlignBlock(box, blockWidth, blockHeight, text.alignment);
    // Starts inverted and grows to hold all four projected corners, because a turned label is not
    // an upright rectangle on screen.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (Vector2 corner : {origin, origin + Vector2{blockWidth, 0}, origin + Vector2{0, blockHeight},
                           origin + Vector2{blockWidth, blockHeight}}) {
      const Vector4 clip = viewProj * (toWorld * Vector4(corner.x, -corner.y, 0, 1));
      // One corner at or behind the eye is enough to give up, since its projection would be
      // meaningless.
      if (clip.w <= 1e-4f) return {};
      const float px = (clip.x / clip.w + 1) * 0.5f * static_cast<float>(viewWidth);
      // Device y runs up and pixel y runs down, hence the 1 - y.
      const float py = (1 - clip.y / clip.w) * 0.5f * static_cast<float>(viewHeight);
      x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
    }
    return Rect{x0, y0, x1 - x0, y1 - y0};
  }

  // Overlapping digits would read as one false number ("2" half behind "4" reads "24"):
  // where labels overlap, the bigger value (the head, a danger) wins, then the nearer one.
  void CullCoveredLabels() {
    labelShown.assign(labels.size(), true);
    labelOrder.resize(labels.size());
    labelValue.resize(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
      labelOrder[i] = i;
      const std::string& t = labels[i].text->text;
      char* end = nullptr;
      const long long v = std::strtoll(t.c_str(), &end, 10);
      // strtoll moves `end` when it reads digits at the start: "12" counts as 12, while "Boss"
      // leaves it in place and gets the lowest value, so a label that is no number gives way to
      // numbers.
      labelValue[i] = end != t.c_str() ? v : std::numeric_limits<long long>::min();
    }
    std::stable_sort(labelOrder.begin(), labelOrder.end(), [&](std::size_t a, std::size_t b) {
      if (labelValue[a] != labelValue[b]) return labelValue[a] > labelValue[b];
      return labels[a].distance < labels[b].distance;
    });
    labelRects.clear();
    // The rectangles are handed over in order of priority. Position k in the result therefore
    // means labels[labelOrder[k]] and not labels[k].
    for (std::size_t i : labelOrder) labelRects.push_back(LabelScreenRect(labels[i]));
    const std::vector<bool> hidden = LabelCulling::Hidden(labelRects);
    for (std::size_t k = 0; k < hidden.size(); ++k)
      if (hidden[k]) labelShown[labelOrder[k]] = false;
  }

  void DrawWorldLabels() {
    CullCoveredLabels();
    // Walks the list in its far-to-near order, so nearer labels are painted over farther ones; the
    // order by value decides just which are hidden.
    for (std::size_t li = 0; li < labels.size(); ++li) {
      if (!labelShown[li]) continue;
      const WorldLabel& label = labels[li];
      Text& text = *label.text;
      if (text.text.empty()) continue;
      auto [toWorld, box] = FrameOf(label);
      // Digit labels float over a busy stage: a dark rim always, the text's own when set.
      Color rim = text.outline ? text.outlineColor : Color{0.05f, 0.07f, 0.15f, 0.6f};
      DrawText(&text, text.text, box, text.fontSize, text.alignment, text.color, rim, 0.26f, &toWorld, true);
    }
    Flush();
  }

  // [SECTION] canvas --------------------------------------------------------------------------

  void DrawCanvases() {
    // Canvases come in sorting order, and the confetti goes last so that it falls in front of
    // them.
    for (Canvas* canvas : canvases) DrawUiNode(canvas->gameObject, *canvas, canvas->ScaleFactor(), true);
    DrawConfetti();
    Flush();
  }

  // Draws an object's own components first and then its children, so children appear on top of
  // their parent and later siblings on top of earlier ones. An inactive object ends the walk for
  // everything below it.
  void DrawUiNode(GameObject& object, Canvas& canvas, float scale, bool isRoot) {
    if (!object.ActiveInHierarchy()) return;
    if (!isRoot && object.GetComponent<Canvas>()) return;  // a nested canvas draws in its own turn
    auto* rectTransform = object.GetComponent<RectTransform>();
    // An object without a RectTransform is given the whole canvas as its rectangle.
    Rect rect = rectTransform ? UiLayout::ScreenRect(*rectTransform) : UiLayout::CanvasRect(canvas);
    for (const auto& owned : object.Components()) {
      Component* c = owned.get();
      // Components are checked one by one because a switched-off Image must not hide a Text on the
      // same object.
      if (!c->Enabled() || c->destroyMarked) continue;
      if (typed_registry::Is<Image>(*c, c->typeSlot))
        DrawImage(static_cast<Image&>(*c), rect, scale);
      else if (typed_registry::Is<Slider>(*c, c->typeSlot))
        DrawSlider(static_cast<Slider&>(*c), rect);
      else if (typed_registry::Is<Text>(*c, c->typeSlot))
        DrawScreenText(static_cast<Text&>(*c), rect, scale);
      else if (typed_registry::Is<Joystick>(*c, c->typeSlot))
        DrawJoystick(static_cast<Joystick&>(*c), scale);
    }
    for (Transform* child : object.transform.Children()) DrawUiNode(child->gameObject, canvas, scale, false);
  }

  void DrawImage(const Image& image, const Rect& r, float scale) {
    Color c = image.color;
    if (c.a <= 0) return;
    const Button* button = image.gameObject.GetComponent<Button>();
    bool pressed = button && button->Enabled() && button->pressed;
    // A button that cannot be used moves towards grey: white falls to 0.85, black rises to 0.25
    // and a fifth of the opacity goes.
    if (button && !button->interactable) c = Color{c.r * 0.6f + 0.25f, c.g * 0.6f + 0.25f, c.b * 0.6f + 0.25f, c.a * 0.8f};
    Rect face = r;
    float radius = std::max(0.0f, image.cornerRadius * scale);
    const std::string& shape = image.shape;
    if (shape == "rounded" || shape == "rect" || shape == "circle") {
      if (shape == "rect") radius = 0;
      if (shape == "circle") {
        float d = std::min(r.width, r.height);
        // The largest circle that fits, centred in the rectangle.
        face = Rect{r.x + (r.width - d) / 2, r.y + (r.height - d) / 2, d, d};
        radius = d / 2;
      }
      if (image.gameObject.GetComponent<Popup>())
        RoundedRect(Rect{face.x, face.y + 14 * scale, face.width, face.height}, radius, Color{0, 0, 0.08f, 0.3f * c.a},
                    26 * scale);
      if (button) {
        // A chunky key: a darker lip under the face; pressing pushes the face onto it.
        float lip = 10 * scale;
        // The lip must be drawn before the face, which then covers all but its lower edge.
        // Pressing moves the face down by 0.8 of the lip and leaves a thin strip showing.
        RoundedRect(Rect{face.x, face.y + lip, face.width, face.height}, radius, Scaled(c, 0.68f));
        if (pressed) {
          face.y += lip * 0.8f;
          c = Scaled(c, 0.82f);
        }
      }
      RoundedRect(face, radius, c);
      // A faint highlight along the top keeps large flat panels from looking dull.
      if (face.height > 40 * scale && shape != "circle" && c.a > 0.9f) {
        // The band keeps inside the face's rounded ends: its own corners are smaller, so it
        // is drawn in from the sides by the difference.
        const float bandHeight = face.height * 0.42f;
        // At scale 1 a face of 300 by 100 with radius 30 gets a band 42 high with corners of
        // min(26, 21) = 21, drawn in by max(6, 30 - 21) = 9 on each side.
        const float bandRadius = std::min(std::max(0.0f, radius - 4 * scale), bandHeight / 2);
        const float inset = std::max(6 * scale, radius - bandRadius);
        if (face.width > 2 * inset)
          RoundedRect(Rect{face.x + inset, face.y + 4 * scale, face.width - 2 * inset, bandHeight}, bandRadius,
                      Color{1, 1, 1, 0.07f});
      }
    } else if (shape == "diamond") {
      if (pressed) c = Scaled(c, 0.82f);
      // The uv is in pixels from the centre, and the half sizes go along as parameters, so the
      // shader can smooth the edge by about a pixel at any size.
      ScreenQuad(r.x, r.y, r.x + r.width, r.y + r.height, {-r.width / 2, r.height / 2}, {r.width / 2, -r.height / 2},
                 c, Color{}, 4, r.width / 2, r.height / 2);
    } else if (shape == "hand") {
      float d = std::min(r.width, r.height);
      float x = r.x + (r.width - d) / 2, y = r.y + (r.height - d) / 2;
      // The uv goes from 1 at the top to -1 at the bottom because the hand is defined with y up.
      // The second colour is its dark rim.
      ScreenQuad(x, y, x + d, y + d, {-1, 1}, {1, -1}, c, Color{0.1f, 0.12f, 0.2f, 0.9f * c.a}, 5);
    } else if (int icon = IconNumber(shape); icon >= 0) {
      if (pressed) c = Scaled(c, 0.82f);
      float d = std::min(r.width, r.height);
      float x = r.x + (r.width - d) / 2, y = r.y + (r.height - d) / 2;
      // The object's own turn about z points an arrow; screen y runs down, the icon's up.
      float turn = glm::radians(image.transform.EulerAngles().z);
      // Icon number and turn travel as the second and third parameters, which the shader reads as
      // vParams.y and vParams.z.
      ScreenQuad(x, y, x + d, y + d, {-1, 1}, {1, -1}, c, Color{}, 7, static_cast<float>(icon), turn);
    } else {
      Warn("shape:" + shape, "Renderer: unknown image shape \"" + shape + "\" on " + image.gameObject.Describe() +
                                 "; drawn as \"rounded\"");
      RoundedRect(face, radius, c);
    }
  }

  /// The icon shapes drawn by the icon shader, by name; -1 for any other shape.
  static int IconNumber(const std::string& shape) {
    // The position in this list is the number sdIcon switches on, so a new shape needs the same
    // place here, a branch in the shader and a higher loop bound.
    static const char* const names[] = {"pause", "restart", "speaker", "speakerOff", "vibrate", "vibrateOff", "arrow"};
    for (int i = 0; i < 7; ++i)
      if (shape == names[i]) return i;
    return -1;
  }

  void DrawSlider(const Slider& slider, const Rect& r) {
    float radius = std::min(r.width, r.height) / 2;
    RoundedRect(r, radius, slider.backgroundColor);
    float t = std::clamp(slider.Normalized(), 0.0f, 1.0f);
    // An empty slider shows just its track; otherwise the minimum width below would draw a dot at
    // zero.
    if (t <= 0) return;
    float inset = std::min(r.height * 0.15f, 6.0f);
    // The fill is never narrower than it is high, so its ends stay round. On a track of 200 by 40
    // the inset is 6: at t = 0.5 the fill is 94 wide, at 0.05 it would be 9.4 and is widened to
    // 28.
    Rect fill{r.x + inset, r.y + inset, std::max((r.width - 2 * inset) * t, r.height - 2 * inset), r.height - 2 * inset};
    RoundedRect(fill, fill.height / 2, slider.fillColor);
  }

  void DrawJoystick(const Joystick& joystick, float scale) {
    // The stick is shown just while it is held, so there is nothing to draw at rest.
    if (!joystick.Dragging()) return;
    float radius = joystick.radius * scale;
    Vector2 b = joystick.BaseScreenPosition(), k = joystick.KnobScreenPosition();
    // A faint dark rim keeps a white base visible on a light stage.
    float rim = radius + 4 * scale;
    RoundedRect(Rect{b.x - rim, b.y - rim, 2 * rim, 2 * rim}, rim, Color{0.05f, 0.08f, 0.2f, 0.12f}, 3 * scale);
    RoundedRect(Rect{b.x - radius, b.y - radius, 2 * radius, 2 * radius}, radius, joystick.baseColor);
    float inner = radius * 0.86f;
    RoundedRect(Rect{b.x - inner, b.y - inner, 2 * inner, 2 * inner}, inner,
                Color{1, 1, 1, joystick.baseColor.a * 0.35f});
    float knob = radius * 0.45f;
    // The knob's blurred shadow, drawn slightly lower and before the knob itself.
    RoundedRect(Rect{k.x - knob, k.y - knob + 6 * scale, 2 * knob, 2 * knob}, knob, Color{0, 0, 0.1f, 0.2f}, 8 * scale);
    RoundedRect(Rect{k.x - knob, k.y - knob, 2 * knob, 2 * knob}, knob, joystick.knobColor);
  }

  void DrawConfetti() {
    static constexpr Color kPalette[] = {{1, 0.33f, 0.4f, 1}, {1, 0.8f, 0.2f, 1},  {0.3f, 0.85f, 0.45f, 1},
                                         {0.3f, 0.6f, 1, 1},  {0.8f, 0.4f, 1, 1}, {1, 0.55f, 0.2f, 1}};
    for (ParticleSystem* system : particles) {
      if (!system->screenSpace) continue;
      // A near-white start colour stands for mixed confetti: the pieces then take the palette's
      // six colours in turn by their place in the list. Any other colour is kept.
      bool white = system->startColor.r > 0.99f && system->startColor.g > 0.99f && system->startColor.b > 0.99f;
      int index = 0;
      for (const ParticleSystem::Particle& p : system->Particles()) {
        // Confetti lives in screen pixels already (y down).
        Vector2 at{p.position.x, p.position.y};
        float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
        Color c = white ? kPalette[index % 6] : p.color;
        c.a *= 1 - std::clamp((t - 0.75f) / 0.25f, 0.0f, 1.0f);
        float w = std::max(p.size, 2.0f), h = w * 0.55f;
        // Angle and flutter depend on age and place in the list alone, so no state is kept per
        // strip. The factors on the index keep neighbours from turning in step.
        float angle = p.age * (4 + static_cast<float>(index % 5)) + static_cast<float>(index) * 1.7f;
        // The flutter: the strip's apparent height swings as it turns over.
        h *= 0.35f + 0.65f * std::fabs(std::cos(p.age * 6 + static_cast<float>(index)));
        // Half the strip's width and half its height as two vectors at right angles; adding and
        // subtracting them from the centre gives the four corners.
        Vector2 ax{std::cos(angle) * w / 2, std::sin(angle) * w / 2}, ay{-std::sin(angle) * h / 2, std::cos(angle) * h / 2};
        Vector2 q0 = at - ax - ay, q1 = at + ax - ay, q2 = at + ax + ay, q3 = at - ax + ay;
        Quad({{q0.x, q0.y, 0}, {q1.x, q1.y, 0}, {q2.x, q2.y, 0}, {q3.x, q3.y, 0}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, c,
             Color{}, 0);
        ++index;
      }
    }
  }

  // [SECTION] text ----------------------------------------------------------------------------

  const std::vector<TextLayout::Line>& Layout(const void* key, const std::string& text, float size, float maxWidth) {
    // Returns a reference into the cache. Adding other entries does not move it, but another call
    // with the same key can replace the lines and EvictStale can remove them.
    LayoutCache& cache = layouts[key];
    cache.lastFrame = frame;
    // Everything the wrapping depends on is compared, so an address that now belongs to another
    // text gets a new layout. Wrapping measures each run in the glyph atlas, which is the work
    // being saved.
    if (cache.size != size || cache.maxWidth != maxWidth || cache.text != text || (cache.lines.empty() && !text.empty())) {
      cache.text = text;
      cache.size = size;
      cache.maxWidth = maxWidth;
      cache.lines = TextLayout::Wrap(text, maxWidth, [&](std::string_view run) { return atlas->Measure(run, size); });
    }
    return cache.lines;
  }

  void DrawScreenText(const Text& text, const Rect& rect, float scale) {
    if (text.text.empty()) return;
    Color rim = text.outline ? text.outlineColor : Color{0, 0, 0, 0};
    // Soft drop shadow under plain text lifts it off coloured panels.
    if (!text.outline && text.color.a > 0.5f) {
      float off = std::max(1.0f, text.fontSize * scale * 0.05f);
      Rect shifted{rect.x, rect.y + off, rect.width, rect.height};
      // The shadow uses the same key, size and width as the text that follows, so both draws share
      // one layout.
      DrawText(&text, text.text, shifted, text.fontSize * scale, text.alignment, Color{0, 0, 0.1f, 0.22f * text.color.a},
               Color{0, 0, 0, 0}, 0, nullptr, true);
    }
    DrawText(&text, text.text, rect, text.fontSize * scale, text.alignment, text.color, rim, text.outline ? 0.2f : 0,
             nullptr, true);
  }

  /// Lays out and draws text in `box` (units of `size`, y down). With `toWorld` the units
  /// are mapped through it (x right, y up in the object's plane); otherwise they are pixels.
  void DrawText(const void* key, const std::string& text, const Rect& box, float size, TextAnchor alignment, Color fill,
                Color rim, float rimWidth, const Matrix4* toWorld, bool wrap) {
    if (size <= 0) return;
    // A width of 0 is passed when wrapping is off or the box has no width.
    const auto& lines = Layout(key, text, size, wrap && box.width > 0 ? box.width : 0);
    if (lines.empty()) return;
    const float k = size / atlas->BakePixels();
    const float lineHeight = (atlas->Ascent() + atlas->Descent() + atlas->LineGap()) * k;
    // Line gaps count between lines but not after the last one, so a block of a single line is
    // centred by its letters alone.
    const float blockHeight = lineHeight * static_cast<float>(lines.size() - 1) + (atlas->Ascent() + atlas->Descent()) * k;
    float blockWidth = 0;
    for (const auto& line : lines) blockWidth = std::max(blockWidth, line.width);
    Vector2 origin = TextLayout::AlignBlock(box, blockWidth, blockHeight, alignment);
    Color outline = rimWidth > 0 ? rim : Color{0, 0, 0, 0};
    for (std::size_t li = 0; li < lines.size(); ++li) {
      const auto& line = lines[li];
      float pen = origin.x + TextLayout::AlignLine(blockWidth, line.width, alignment);
      // The first baseline is one ascent below the top of the block, and each further line is a
      // line height lower. Glyph offsets are relative to it, with y down.
      float baseline = origin.y + atlas->Ascent() * k + lineHeight * static_cast<float>(li);
      std::uint32_t previous = 0;
      // There is no increment here because NextCodepoint moves `i` past the bytes it has read,
      // which can be more than one per character.
      for (std::size_t i = 0; i < line.text.size();) {
        std::uint32_t cp = GlyphAtlas::NextCodepoint(line.text, i);
        // Kerning depends on a pair, so the first character of each line is left out; `previous`
        // starts again at 0 for every line.
        if (previous) pen += atlas->Kerning(previous, cp) * k;
        previous = cp;
        const GlyphAtlas::Glyph& g = atlas->Get(cp);
        // A character with nothing to show, such as a space, still advances the pen below.
        if (g.visible) {
          float x0 = pen + g.x0 * k, x1 = pen + g.x1 * k, y0 = baseline + g.y0 * k, y1 = baseline + g.y1 * k;
          if (toWorld) {
            // Turns y over, since the layout runs down and the label's plane runs up.
            auto w = [&](float x, float y) { return Vector3(*toWorld * Vector4(x, -y, 0, 1)); };
            Quad({w(x0, y0), w(x1, y0), w(x1, y1), w(x0, y1)}, {{g.u0, g.v0}, {g.u1, g.v0}, {g.u1, g.v1}, {g.u0, g.v1}},
                 fill, outline, 3, rimWidth);
          } else {
            ScreenQuad(x0, y0, x1, y1, {g.u0, g.v0}, {g.u1, g.v1}, fill, outline, 3, rimWidth);
          }
        }
        pen += g.advance * k;
      }
    }
  }

  // Must run after the frame's drawing, because the draw items point at the road meshes released
  // here.
  void EvictStale() {
    for (auto it = roads.begin(); it != roads.end();) {
      // A road last used in frame 10 is still kept in frame 12 and goes in frame 13. Its GL
      // objects are released before the entry that holds their names is erased.
      if (it->second.lastFrame + 2 < frame) {
        Release(it->second.mesh);
        it = roads.erase(it);
      } else {
        ++it;
      }
    }
    // Layouts hold plain memory, so they are swept just once in 120 frames, and one goes when it
    // has not been used for more than 120.
    if (frame % 120 == 0)
      for (auto it = layouts.begin(); it != layouts.end();)
        it = it->second.lastFrame + 120 < frame ? layouts.erase(it) : std::next(it);
  }
};

std::string GlRenderer::ShaderPrologue(bool gles) {
  // GLES gives fragment shaders no default precision for floats, so the line is required there;
  // desktop GL accepts it without effect.
  return gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
              : "#version 330 core\nprecision highp float;\n";
}

// Needs a current GL context. Compile and Link throw when a shader fails, so a constructed
// renderer has all its programs.
GlRenderer::GlRenderer(const RendererOptions& options) : _impl(std::make_unique<Impl>()) {
  Impl& m = *_impl;
  m.options = options;
  m.atlas = std::make_unique<GlyphAtlas>(options.fontPath, 56.0f, options.glyphCacheFolder);
  const std::string prologue = ShaderPrologue(options.gles);
  for (int k = 0; k < Impl::kSurfaces; ++k) {
    const std::string surface = "#define SURFACE " + std::to_string(k) + "\n";
    m.meshPrograms[k] = Link(prologue, (surface + kMeshVertex).c_str(), (surface + kMeshFragment).c_str(), "mesh");
    auto u = [&](const char* name) { return glGetUniformLocation(m.meshPrograms[k], name); };
    // Filled by position, so the names must stay in the order in which MeshUniforms declares its
    // fields.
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
    // Vertex numbers reach 65535 for the last quad, the largest value a 16-bit index can hold.
    auto b = static_cast<std::uint16_t>(q * 4);
    quadIndices.insert(quadIndices.end(), {b, static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(b + 2), b,
                                           static_cast<std::uint16_t>(b + 2), static_cast<std::uint16_t>(b + 3)});
  }
  // Bound while batchVao is bound, so the vertex array remembers it and Flush need not bind it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.batchIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIndices.size() * sizeof(std::uint16_t)),
               quadIndices.data(), GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(BatchVertex));
  // Floats per attribute in the order of BatchVertex. The running offset ends at 68 bytes, the
  // size of the struct.
  const int sizes[5] = {3, 2, 4, 4, 4};
  std::size_t offset = 0;
  for (GLuint i = 0; i < 5; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    offset += static_cast<std::size_t>(sizes[i]) * sizeof(float);
  }
  glBindVertexArray(0);

  glGenTextures(1, &m.atlasTexture);
  glBindTexture(GL_TEXTURE_2D, m.atlasTexture);
  // Atlas rows are one byte per pixel. With the default alignment of 4, GL would expect padding
  // after each row whose width is not a multiple of 4 and shear the image.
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
  // Required by the mipmap filter set above: without its smaller levels the texture is incomplete
  // and cannot be sampled properly.
  glGenerateMipmap(GL_TEXTURE_2D);
  m.batch.reserve(4096);
}

// Needs the GL context to be current still, as it deletes the objects by name. The atlas and the
// lists free themselves with the Impl.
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

// Draws one frame into the bound framebuffer. Steps depend on each other: camera, then gathering,
// then opaque meshes that fill the depth buffer, then the passes that test against it, then the
// screen canvases without it.
void GlRenderer::DrawWorld(int width, int height, float timeSeconds) {
  Impl& m = *_impl;
  // Counted up before anything is drawn, so that caches touched in this frame carry the new number
  // when EvictStale compares.
  ++m.frame;
  m.drawCalls = 0;
  m.width = width;
  m.height = height;
  m.time = timeSeconds;
  glViewport(0, 0, width, height);

  const Camera* camera = Camera::Main();
  Color background = camera ? camera->backgroundColor : Color{0.55f, 0.8f, 0.95f, 1};
  m.SetCamera(camera, width, height);
  const Light* light = FindObjectOfType<Light>();
  m.Gather();

  glDisable(GL_DEPTH_TEST);
  // Clearing the depth buffer obeys the depth mask, so writing has to be on before glClear.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glClearColor(background.r, background.g, background.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Colour is mixed by the source's alpha, while alpha itself uses a factor of one so that the
  // target's opacity builds up correctly under translucent layers.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  // Opaque meshes, each followed by its outline hull (front faces culled, so only the
  // rim around the silhouette shows).
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  // The meshes wind clockwise as seen on screen, so clockwise is set as the front; GL's default
  // would cull the visible faces.
  glFrontFace(GL_CW);
  m.SetupMeshProgram(light, background);
  for (const DrawItem& item : m.opaque) {
    glCullFace(GL_BACK);
    // The mesh goes before its hull, so its depth already rejects the hull behind it and just the
    // part that sticks out is shaded.
    m.DrawMesh(item, false);
    if (item.outline) {
      glCullFace(GL_FRONT);
      m.DrawMesh(item, true);
    }
  }
  glCullFace(GL_BACK);

  // Everything blended from here on reads depth but does not write it.
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  m.Sky(background);
  glEnable(GL_BLEND);
  m.Begin(m.viewProj);
  m.DrawShadows();

  glEnable(GL_CULL_FACE);
  // Called again because the sky and the shadows bound batch programs in between, and meshSurface
  // would name a program that is no longer in use.
  m.SetupMeshProgram(light, background);
  for (const DrawItem& item : m.transparent) m.DrawMesh(item, false);
  glDisable(GL_CULL_FACE);

  m.Begin(m.viewProj);
  m.DrawLines();
  m.DrawParticles();
  m.DrawWorldLabels();

  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  // Top and bottom are swapped in the projection, so positions are pixels with the origin at the
  // top left and y down.
  m.Begin(glm::ortho(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f));
  m.DrawCanvases();
  m.EvictStale();
}

// Sets the state it needs itself and so does not rely on what DrawWorld left behind. It keeps the
// frame number and adds to the same draw call count.
void GlRenderer::DrawGui(const GuiPass& gui, int width, int height) {
  Impl& m = *_impl;
  if (gui.labels.empty()) return;
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  m.Begin(glm::ortho(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f));
  for (std::size_t i = 0; i < gui.labels.size(); ++i) {
    const GuiPass::LabelCommand& label = gui.labels[i];
    // GUI labels do not wrap (the overlay breaks its own lines) and have no rim.
    m.DrawText(&label + 0, label.text, label.rect, static_cast<float>(label.style.fontSize), label.style.alignment,
               label.style.textColor, Color{0, 0, 0, 0}, 0, nullptr, false);
  }
  m.Flush();
}

// Draws a dimmed screen with a card, a title and a wrapped message from the batch alone, without
// using the scene or its lists.
void GlRenderer::DrawErrorPanel(const std::string& title, const std::string& message, int width, int height) {
  Impl& m = *_impl;
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  m.Begin(glm::ortho(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f));
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // On a screen 960 pixels high the unit is 0.5, so the margin of 60 becomes 30 pixels. The lower
  // bound of 0.25 keeps the text from vanishing on very small windows.
  const float unit = std::max(0.25f, h / 1920.0f);  // sizes as on the reference portrait screen
  m.RoundedRect(Rect{0, 0, w, h}, 0, Color{0.05f, 0.06f, 0.1f, 0.92f});
  const float margin = 60 * unit;
  const Rect card{margin, h * 0.2f, w - 2 * margin, h * 0.6f};
  m.RoundedRect(card, 24 * unit, Color{0.55f, 0.1f, 0.12f, 0.95f});
  const Rect titleBox{card.x + 30 * unit, card.y + 30 * unit, card.width - 60 * unit, 90 * unit};
  static const char kTitleKey = 0, kMessageKey = 0;  // layout cache slots of their own
  m.DrawText(&kTitleKey, title, titleBox, 64 * unit, TextAnchor::UpperLeft, Color{1, 1, 1, 1}, Color{0, 0, 0, 0}, 0,
             nullptr, false);
  const Rect body{card.x + 30 * unit, card.y + 140 * unit, card.width - 60 * unit, card.height - 170 * unit};
  m.DrawText(&kMessageKey, message, body, 34 * unit, TextAnchor::UpperLeft, Color{1, 0.93f, 0.9f, 1}, Color{0, 0, 0, 0},
             0, nullptr, true);
  m.Flush();
}

std::vector<std::uint8_t> GlRenderer::ReadPixels(int width, int height) const {
  // Four bytes per pixel, in RGBA order. With a pack alignment of 1, GL writes the rows without
  // gaps, matching this size.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows run bottom-up; images run top-down.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> swap(row);
  // Swaps the rows from the outside in: with a height of 5, rows 0 and 4 and rows 1 and 3 change
  // places and the middle one stays.
  for (int y = 0; y < height / 2; ++y) {
    std::uint8_t* a = pixels.data() + static_cast<std::size_t>(y) * row;
    std::uint8_t* b = pixels.data() + static_cast<std::size_t>(height - 1 - y) * row;
    std::copy(a, a + row, swap.data());
    std::copy(b, b + row, a);
    std::copy(swap.data(), swap.data() + row, b);
  }
  return pixels;
}

// Counts since the last DrawWorld, which resets it, including GUI labels or an error panel drawn
// after it.
int GlRenderer::LastDrawCalls() const { return _impl->drawCalls; }
