// The frame's picture as data. One pass over each kind of live component sorts it into the
// list; the rules of the look (floor tiles, shadows' ground, the disabled tint, confetti
// colours, labels' rims and ranks) are the named functions of RenderLook, so that they
// read and test on their own.
//
// [SECTION] look rules   [SECTION] view   [SECTION] world   [SECTION] canvas
#include "platform/render/RenderList.h"

#include "platform/render/CameraView.h"
#include "platform/ui/UiCover.h"

#include "platform/base/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypedRegistry.h"
#include "platform/motion/Spline.h"
#include "platform/render/Render.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

// [SECTION] look rules ----------------------------------------------------------------------

bool BoxInView(const Matrix4& viewProj, const WorldBox& box) {
  // Each slot counts the corners beyond one clip plane, and the box is dropped only when all eight
  // lie beyond the same one. The test errs towards drawing: a large box whose corners fall outside
  // different planes still passes, even if none of it shows.
  int outside[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    Vector4 p = viewProj * Vector4((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                                   (i & 4) ? box.max.z : box.min.z, 1);
    // Comparing with w instead of dividing by it keeps the tests right for corners behind the
    // camera, where w is negative and a division would flip the signs.
    outside[0] += p.x < -p.w;
    outside[1] += p.x > p.w;
    outside[2] += p.y < -p.w;
    outside[3] += p.y > p.w;
    outside[4] += p.z < -p.w;
    outside[5] += p.z > p.w;
  }
  for (int k : outside)
    if (k == 8) return false;
  return true;
}

// All eight corners are transformed because a rotation can make any of them the extreme one. The
// result encloses the turned box loosely: a unit cube turned 45 degrees about y gives a box about
// 1.41 wide in x and z.
WorldBox BoundsOf(const Matrix4& model, Vector3 boundsMin, Vector3 boundsMax) {
  // The box starts inside out, so the first corner replaces both ends.
  WorldBox box{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
  for (int i = 0; i < 8; ++i) {
    Vector3 local{(i & 1) ? boundsMax.x : boundsMin.x, (i & 2) ? boundsMax.y : boundsMin.y,
                  (i & 4) ? boundsMax.z : boundsMin.z};
    Vector3 w = Vector3(model * Vector4(local, 1));
    box.min = glm::min(box.min, w);
    box.max = glm::max(box.max, w);
  }
  return box;
}

// Corners and uv run in the same order, starting at (x0, y0) and going through (x1, y0), so a
// caller can pass any pair of uv corners, including flipped ones or offsets from the centre.
CanvasQuad ScreenRectQuad(float x0, float y0, float x1, float y1, Vector2 uv0, Vector2 uv1, Color c, Color c2,
                          float kind, float p1, float p2, float p3) {
  return CanvasQuad{{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}},
                    {{uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}, {uv0.x, uv1.y}},
                    c,
                    c2,
                    kind,
                    p1,
                    p2,
                    p3};
}

// Returns false and leaves out untouched for a rectangle that is fully transparent or has no area;
// callers must then add nothing.
bool RoundedRectQuad(const Rect& r, float radius, Color c, float blur, CanvasQuad& out) {
  if (c.a <= 0 || r.width <= 0 || r.height <= 0) return false;
  // The quad is grown past the rectangle to leave room for the blur and a soft edge. The uv hold
  // the offset from the centre in the rectangle's units, so a 100 by 40 rectangle without blur
  // becomes a 103 by 43 quad with uv.x from -51.5 to 51.5, while p1 and p2 keep the true half
  // sizes 50 and 20.
  float hx = r.width / 2, hy = r.height / 2, pad = blur + 1.5f;
  // No corner may exceed half the shorter side: radius 30 on a 100 by 40 rectangle becomes 20,
  // which makes a pill.
  radius = std::clamp(radius, 0.0f, std::min(hx, hy));
  out = ScreenRectQuad(r.x - pad, r.y - pad, r.x + r.width + pad, r.y + r.height + pad, {-hx - pad, -hy - pad},
                       {hx + pad, hy + pad}, c, {blur, 0, 0, 0}, 2, hx, hy, radius);
  return true;
}

// Only the lists are emptied. The view survives from frame to frame, which SetView relies on when
// there is no camera.
void RenderList::Clear() {
  opaque.clear();
  transparent.clear();
  occluders.clear();
  shadows.clear();
  rings.clear();
  lines.clear();
  debugLines.clear();
  particles.clear();
  labels.clear();
  canvas.clear();
}

namespace RenderLook {

// A tile value of 2 goes to lit, dry boxes that are wide and flat: 10 by 5 and 1 high covers 50
// and qualifies, 6 by 6 covers 36 and does not. Both limits are strict.
float FloorTile(const WorldBox& box, bool lit, bool water) {
  if (!water && lit && (box.max.x - box.min.x) * (box.max.z - box.min.z) > 40 && box.max.y - box.min.y < 3) return 2;
  return 0;
}

// Picks the highest ground top beneath the object's centre point; the rest of its footprint is not
// considered. Tops more than 0.05 above the object's underside are passed over, so a roof overhead
// does not catch the shadow, while an object sunk slightly into its floor still finds it.
float ShadowGround(const WorldBox& object, const std::vector<WorldBox>& grounds) {
  Vector3 centre = (object.min + object.max) * 0.5f;
  float ground = -1e30f;
  for (const WorldBox& g : grounds)
    if (centre.x >= g.min.x && centre.x <= g.max.x && centre.z >= g.min.z && centre.z <= g.max.z &&
        g.max.y <= object.min.y + 0.05f)
      ground = std::max(ground, g.max.y);
  // With no ground below, the object's own underside serves, which puts the shadow directly under
  // it at height zero.
  return ground < -1e29f ? object.min.y : ground;
}

// The higher the object, the wider and fainter its shadow. A 2 by 1 footprint floating 2 above the
// ground gets radius 2 * 0.62 * 1.3 = 1.61 and strength 0.6; from height 3.25 on the strength
// stays at 0.35. The small lift in y keeps the shadow from fighting the ground for depth.
ShadowItem ShadowOn(const WorldBox& object, float ground) {
  Vector3 centre = (object.min + object.max) * 0.5f;
  // ShadowGround may return a top up to 0.05 above the underside, so the difference can be
  // negative and is held at zero.
  float height = std::max(0.0f, object.min.y - ground);
  float radius =
      std::max(object.max.x - object.min.x, object.max.z - object.min.z) * 0.62f * (1 + height * 0.15f);
  float strength = std::clamp(1 - height / 5, 0.35f, 1.0f);
  return {{centre.x, ground + 0.015f, centre.z}, radius, strength};
}

bool OutlineRing(const WorldBox& object, float width, Color color, RingItem& out) {
  // Written as a negation so that a NaN width is refused along with zero and negative ones; out is
  // then left as it was.
  if (!(width > 0)) return false;
  const float hx = (object.max.x - object.min.x) / 2, hz = (object.max.z - object.min.z) / 2;
  // The footprint's corners touch the inner edge; a tenth more keeps the band off them.
  out.radius = std::sqrt(hx * hx + hz * hz) * 1.1f;
  // The ring sits just above the object's underside, not at its centre height, and takes its
  // radius from the half diagonal: a 3 by 4 footprint gives 2.5 * 1.1 = 2.75.
  out.centre = {(object.min.x + object.max.x) / 2, object.min.y + 0.03f, (object.min.z + object.max.z) / 2};
  out.width = width;
  out.color = color;
  return true;
}

// Squeezes each channel into 0.25 to 0.85, so black turns grey and white dulls, and takes a fifth
// off the alpha.
Color DisabledTint(Color c) { return Color{c.r * 0.6f + 0.25f, c.g * 0.6f + 0.25f, c.b * 0.6f + 0.25f, c.a * 0.8f}; }

// A start colour that is white to within a hundredth counts as no choice of colour, and the
// palette takes over. Alpha plays no part.
bool UsesConfettiPalette(Color startColor) {
  return startColor.r > 0.99f && startColor.g > 0.99f && startColor.b > 0.99f;
}

Color ConfettiColour(int index) {
  static constexpr Color kPalette[] = {{1, 0.33f, 0.4f, 1}, {1, 0.8f, 0.2f, 1},  {0.3f, 0.85f, 0.45f, 1},
                                       {0.3f, 0.6f, 1, 1},  {0.8f, 0.4f, 1, 1}, {1, 0.55f, 0.2f, 1}};
  // The double modulo keeps negative indices in range: -1 % 6 is -1, plus 6 is 5, the last colour.
  return kPalette[(index % 6 + 6) % 6];
}

// Reads the leading whole number, so "12k" gives 12. The smallest long long stands for no value
// and is returned for gains, empty text and text that does not begin with a number.
long long LabelValue(const std::string& text) {
  // A "+2" is a gain shown in passing: where it meets a wallet's digit, the digit stays.
  if (!text.empty() && text[0] == '+') return std::numeric_limits<long long>::min();
  // strtoll returns 0 both for "0" and for no digits at all; only end, which stays at the start
  // when nothing was read, tells them apart.
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  return end != text.c_str() ? v : std::numeric_limits<long long>::min();
}

// A world label gets a rim even without an outline of its own: the fallback is a translucent dark
// one.
Color LabelRim(bool outline, Color outlineColor) {
  return outline ? outlineColor : Color{0.05f, 0.07f, 0.15f, 0.6f};
}

}  // namespace RenderLook

namespace {

// Looked up once at start-up, so the per-renderer checks compare integers instead of names.
const int kBoxMesh = MeshName::IdOf("box");
const int kRoadMesh = MeshName::IdOf("road");
const int kWaterMesh = MeshName::IdOf("water");

Color Scaled(Color c, float rgb, float a = 1) { return {c.r * rgb, c.g * rgb, c.b * rgb, c.a * a}; }

// Measures everything off the diagonal, apart from the translation, against the largest scale on
// it, so the tolerance grows with the object. A quarter turn is refused although the box would
// still line up with the axes, because it moves the scale off the diagonal.
bool AxisAligned(const Matrix4& m) {
  const float scale = std::max({std::fabs(m[0][0]), std::fabs(m[1][1]), std::fabs(m[2][2]), 1e-6f});
  const float off = std::max({std::fabs(m[0][1]), std::fabs(m[0][2]), std::fabs(m[1][0]), std::fabs(m[1][2]),
                              std::fabs(m[2][0]), std::fabs(m[2][1]), std::fabs(m[0][3]), std::fabs(m[1][3]),
                              std::fabs(m[2][3])});
  return off <= scale * 1e-5f && std::fabs(m[3][3] - 1) < 1e-6f;
}

// The offset is expressed in the animator's own space, and GatherMeshes wraps it to match. At
// stateTime 0 each branch yields the identity, so a state starts from the resting pose.
Matrix4 AnimationOffset(const Animator& animator) {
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
    // Half a sine wave over 0.35 of stateTime: k is 0 at the start, 1 at 0.175 and 0 again at
    // 0.35. The clamp holds it there, so the lunge happens once per state and does not repeat.
    float k = std::sin(std::clamp(t / 0.35f, 0.0f, 1.0f) * 3.14159265f);
    m = glm::translate(m, Vector3{0, 0, k * 0.35f});
    m = glm::rotate(m, glm::radians(k * 10), Vector3{1, 0, 0});
  } else {
    // Any other state name, the empty one included, gets a slow breathing stretch of 2.5 percent
    // in height.
    m = glm::scale(m, Vector3{1, 1 + 0.025f * std::sin(t * 2.5f), 1});
  }
  return m;
}

// The address identifies the component for as long as it lives; after that, a new object may be
// given the same key.
std::uint64_t KeyOf(const void* p) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)); }

/// The icon shapes drawn by the icon shader, by name; -1 for any other shape.
int IconNumber(const std::string& shape) {
  // The position in this array is the number UiImage passes to the icon quad, so reordering the
  // names changes which icon is drawn. The loop's bound of 7 must follow the array's length.
  static const char* const names[] = {"pause", "restart", "speaker", "speakerOff", "vibrate", "vibrateOff", "arrow"};
  for (int i = 0; i < 7; ++i)
    if (shape == names[i]) return i;
  return -1;
}

}  // namespace

// Mesh bounds, roads and the warnings already given last across frames. Grounds, shadowed,
// canvases and confetti belong to one frame and are emptied by Build, while samples is scratch
// space for RoadFor.
struct RenderListBuilder::Impl {
  struct MeshBounds {
    // Two flags, because an unknown name must be remembered as looked up; otherwise it would be
    // tried again each frame.
    bool looked = false, known = false;
    Vector3 min{0, 0, 0}, max{0, 0, 0};
  };
  std::vector<MeshBounds> bounds;  // by mesh number
  // Keeps the shape together with the points and width it was built from, so that RoadFor can tell
  // whether it still fits.
  struct RoadCache {
    std::shared_ptr<const RoadShape> shape;
    std::vector<Vector3> points;
    float width = 0;
    long long lastFrame = 0;
  };
  // The key is only compared, never followed, so an entry may outlive its spline until EvictStale
  // removes it.
  std::unordered_map<const SplineComputer*, RoadCache> roads;
  std::unordered_set<std::string> warned;
  // World boxes of this frame's meshes, split by blobShadow: those that cast a shadow and those
  // that can receive one.
  std::vector<WorldBox> grounds, shadowed;
  std::vector<Canvas*> canvases;
  std::vector<SplineComputer::Sample> samples;
  long long frame = 0;
  // Set only while Build runs; the gathering methods write through it and must not be called
  // outside Build.
  RenderList* out = nullptr;

  // The insertion succeeds only the first time, so each key logs one line in the builder's life,
  // however many frames repeat the problem.
  void Warn(const std::string& key, const std::string& line) {
    if (warned.insert(key).second) Debug::Log(line);
  }

  // Looks the material up again only to obtain the error's text. The early return matters: without
  // it a missing material would throw and catch an exception each frame.
  void WarnMaterial(const MeshRenderer& renderer) {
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

  // [SECTION] view ----------------------------------------------------------------------------

  void SetView(const Camera* camera, int w, int h) {
    RenderView& v = out->view;
    cameraView = CameraView::Of(camera, w, h);
    v.width = cameraView.width;
    v.height = cameraView.height;
    v.fromCamera = camera != nullptr;
    v.position = cameraView.position;
    v.forward = cameraView.forward;
    v.viewProj = cameraView.viewProj;
    v.worldTop = cameraView.worldTop;
    // Without a camera, position, forward and matrix still come from CameraView::Of; only the
    // background is chosen here.
    if (!camera) {
      v.background = Color{0.55f, 0.8f, 0.95f, 1};
      return;  // right and up stay as the last camera left them
    }
    v.right = cameraView.right;
    v.up = cameraView.up;
    v.background = camera->backgroundColor;
  }
  CameraView cameraView;  // the frame's view, for asking where a label lands

  void SetLight(const Light* light) {
    // Without a Light in the scene, RenderLight's own defaults stay in force.
    RenderLight l;
    Vector3 dir = l.direction;
    if (light) {
      dir = light->transform.Forward();
      l.color = light->color;
      l.ambient = light->ambient;
      l.intensity = light->intensity;
    }
    l.direction = glm::normalize(dir);
    out->light = l;
  }

  // [SECTION] world ---------------------------------------------------------------------------

  bool Visible(const WorldBox& box) const { return BoxInView(out->view.viewProj, box); }

  /// The mesh's object-space bounds; false for a mesh that is not drawn.
  bool BoundsFor(MeshRenderer& renderer, const MeshFilter& filter, DrawItem& item, Vector3& lo, Vector3& hi) {
    const int id = filter.mesh.Id();
    // A road has no shared mesh: its shape depends on the object's spline, so it bypasses the
    // table of bounds and travels in item.road instead of item.mesh.
    if (id == kRoadMesh) {
      auto* spline = renderer.gameObject.GetComponent<SplineComputer>();
      if (!spline) {
        // The key holds the object's name, so several objects of one name share a single warning.
        Warn("road:" + renderer.gameObject.name,
             "Renderer: the road mesh of " + renderer.gameObject.Describe() + " needs a SplineComputer on the object");
        return false;
      }
      item.road = RoadFor(*spline, renderer.transform.LossyScale().x);
      if (!item.road) return false;
      lo = item.road->mesh.boundsMin;
      hi = item.road->mesh.boundsMax;
      return true;
    }
    const auto at = static_cast<std::size_t>(id);
    // The table grows to reach the highest number seen. Growing can move its slots, so the
    // reference is taken afterwards.
    if (bounds.size() <= at) bounds.resize(at + 1);
    MeshBounds& slot = bounds[at];
    if (!slot.looked) {
      slot.looked = true;
      const std::string& name = filter.mesh.str();
      if (!IsKnownMeshName(name)) {
        Warn("mesh:" + name, "Renderer: unknown mesh \"" + name + "\" on " + renderer.gameObject.Describe() +
                                 "; it is not drawn");
      } else {
        // The whole mesh is built just to read its bounds, which is why the result is kept; this
        // happens once per mesh number.
        MeshData data = BuildNamedMesh(name);
        slot.known = true;
        slot.min = data.boundsMin;
        slot.max = data.boundsMax;
      }
    }
    if (!slot.known) return false;
    item.mesh = id;
    item.meshName = filter.mesh.str();
    lo = slot.min;
    hi = slot.max;
    return true;
  }

  // Returns the cached road while width and points are unchanged, otherwise rebuilds it. The
  // result is null when the ribbon has no triangles, as BoundsFor expects. Since the pointer is
  // shared, a draw item still holding a replaced shape keeps it alive.
  std::shared_ptr<const RoadShape> RoadFor(const SplineComputer& spline, float scaleX) {
    RoadCache& cache = roads[&spline];
    cache.lastFrame = frame;
    // Only the x scale widens the road; the floor on it keeps the width at 0.06 or more.
    const float width = 6.0f * std::max(scaleX, 0.01f);
    // Exact comparison, so the slightest move of a point rebuilds the mesh. The size check comes
    // first and protects the indexing in the loop.
    bool same = cache.shape && cache.width == width && cache.points.size() == spline.points.size();
    for (int i = 0; same && i < spline.PointCount(); ++i)
      same = cache.points[static_cast<std::size_t>(i)] == spline.GetPointPosition(i);
    if (same) return cache.shape;
    cache.points.resize(spline.points.size());
    for (int i = 0; i < spline.PointCount(); ++i) cache.points[static_cast<std::size_t>(i)] = spline.GetPointPosition(i);
    cache.width = width;
    // Dropped before the rebuild, so that a spline which no longer yields a ribbon returns null
    // and not its old road.
    cache.shape.reset();
    samples.clear();
    if (spline.PointCount() >= 2) {
      // About one step per 0.6 of length: a spline 31 long gets 51 steps and so 52 samples.
      // Lengths under 4.8 still get 8 steps, and those past 2400 stay at 4000.
      int steps = std::clamp(static_cast<int>(spline.Length() / 0.6), 8, 4000);
      for (int i = 0; i <= steps; ++i) samples.push_back(spline.Evaluate(static_cast<double>(i) / steps));
    }
    auto shape = std::make_shared<RoadShape>();
    shape->mesh = BuildRibbon(samples, width);
    if (!shape->mesh.indices.empty()) cache.shape = std::move(shape);
    return cache.shape;
  }

  void GatherMeshes() {
    typed_registry::ForEach<MeshRenderer>([&](MeshRenderer* renderer) {
      if (renderer->DestroyMarked() || !renderer->IsActiveAndEnabled()) return;
      auto* filter = renderer->gameObject.GetComponent<MeshFilter>();
      if (!filter) return;
      DrawItem item;
      Vector3 lo, hi;
      if (!BoundsFor(*renderer, *filter, item, lo, hi)) return;
      const int meshId = filter->mesh.Id();
      const bool road = meshId == kRoadMesh;
      // A road keeps the identity matrix because its vertices are built from the spline's point
      // positions; applying the object's transform would place it twice.
      item.model = road ? Matrix4{1} : renderer->transform.LocalToWorldMatrix();
      WorldBox box = BoundsOf(item.model, lo, hi);
      // Recorded before the view test, because an object outside the view can still throw its
      // shadow into it, and the ground's box is needed whether or not it is drawn.
      if (renderer->blobShadow)
        shadowed.push_back(box);
      else
        grounds.push_back(box);
      // Uses the resting box; the sway is applied to the model only afterwards, and tile, ring and
      // distance also keep to the resting box.
      if (!Visible(box)) return;
      if (!road)
        if (Animator* animator = renderer->gameObject.GetComponentInParent<Animator>())
          // A jointed figure is posed by the animator itself; only a plain model sways.
          if (animator->IsActiveAndEnabled() && !animator->HasJoints()) {
            Matrix4 a = animator->transform.LocalToWorldMatrix();
            // Goes into the animator's space, applies the offset and comes back, so all the meshes
            // under one animator move together about its origin and not each about its own.
            item.model = a * AnimationOffset(*animator) * glm::inverse(a) * item.model;
          }
      const Material* material = renderer->materials.First();
      if (!material) WarnMaterial(*renderer);
      item.color = material ? material->color : Color{1, 0, 1, 1};
      item.lit = material ? material->lit : false;
      item.water = meshId == kWaterMesh;
      item.tile = RenderLook::FloorTile(box, item.lit, item.water);
      if (auto* outline = renderer->gameObject.GetComponent<Outline>())
        if (outline->Enabled()) {
          item.outlined = true;
          item.outlineColor = outline->color;
          item.outlineWidth = std::max(outline->width, 0.0f);
          RingItem ring;
          if (RenderLook::OutlineRing(box, item.outlineWidth, item.outlineColor, ring)) out->rings.push_back(ring);
        }
      Vector3 centre = (box.min + box.max) * 0.5f;
      // Depth along the view direction, not straight-line distance; Build sorts by it.
      item.distance = glm::dot(centre - out->view.position, out->view.forward);
      // Alpha below 0.999 is enough to make an item transparent, even if the material is not
      // flagged so.
      if (material && (material->transparent || material->color.a < 0.999f)) {
        out->transparent.push_back(std::move(item));
      } else {
        // Only unturned opaque boxes become occluders, since for a turned one the world box would
        // claim more space than the mesh fills. It is computed again from item.model to include
        // any sway, and must come before the item is moved away.
        if (meshId == kBoxMesh && AxisAligned(item.model)) out->occluders.push_back(BoundsOf(item.model, lo, hi));
        out->opaque.push_back(std::move(item));
      }
    });
  }

  // Runs after all meshes are gathered, because a ground may be registered later than the object
  // standing on it.
  void GatherShadows() {
    for (const WorldBox& s : shadowed) {
      const ShadowItem shadow = RenderLook::ShadowOn(s, RenderLook::ShadowGround(s, grounds));
      const Vector3 c = shadow.centre;
      // Takes the lift added by ShadowOn back off, so the tested slab starts at the ground itself.
      const float ground = c.y - 0.015f, r = shadow.radius;
      WorldBox area{{c.x - r, ground, c.z - r}, {c.x + r, ground + 0.02f, c.z + r}};
      if (Visible(area)) out->shadows.push_back(shadow);
    }
  }

  void GatherLinesAndParticles() {
    typed_registry::ForEach<LineRenderer>([&](LineRenderer* line) {
      if (!line->DestroyMarked() && line->IsActiveAndEnabled() && line->PositionCount() >= 2)
        out->lines.push_back({line->positions, line->width, line->color});
    });
    if (Debug::DebugDrawEnabled())
      for (const Debug::Line& l : Debug::DebugLines()) out->debugLines.push_back({{l.from, l.to}, 0.06f, l.color});
    typed_registry::ForEach<ParticleSystem>([&](ParticleSystem* system) {
      if (system->DestroyMarked() || !system->IsActiveAndEnabled() || system->Particles().empty()) return;
      // Set aside for Confetti, which runs at the end of GatherCanvases; this method therefore has
      // to come first.
      if (system->screenSpace) {
        confetti.push_back(system);
        return;
      }
      const float scale = std::max(system->transform.LossyScale().x, 0.01f);
      for (const ParticleSystem::Particle& p : system->Particles())
        out->particles.push_back({p.position, p.color, p.age, p.lifetime, p.size, scale});
    });
  }
  std::vector<ParticleSystem*> confetti;

  void GatherLabels() {
    // The screen canvases are drawn over the world: a digit under a HUD pill or a panel
    // would show through it as a stray number ("02"), so it is left out whole.
    const std::vector<Rect> covers = UiCover::Rects();
    typed_registry::ForEach<Text>([&](Text* text) {
      if (text->DestroyMarked() || !text->IsActiveAndEnabled()) return;
      Canvas* canvas = text->gameObject.GetComponentInParent<Canvas>();
      // Text on a screen canvas is drawn by UiText instead.
      if (canvas && !canvas->worldSpace) return;
      if (!covers.empty() && cameraView.LabelUnderCanvas(*text, covers)) return;
      Vector3 at = text->transform.Position();
      // A rough allowance in place of measuring the text: font size 40 at 0.01 units reaches 1.2
      // in each direction.
      float reach = text->fontSize * (canvas ? canvas->worldUnitsPerUnit : 0.01f) * 3;
      if (!Visible(WorldBox{at - Vector3{reach, reach, reach}, at + Vector3{reach, reach, reach}})) return;
      WorldLabel label;
      label.key = KeyOf(text);
      label.text = text->text;
      label.fontSize = text->fontSize;
      label.alignment = text->alignment;
      label.color = text->color;
      label.rim = RenderLook::LabelRim(text->outline, text->outlineColor);
      // The text lies in its transform's XY plane, one canvas unit a fixed number of world
      // units, its box around the pivot of its rectangle.
      const float unit = canvas ? canvas->worldUnitsPerUnit : 0.01f;
      // Without a RectTransform the box has no size and the text is placed at the transform's
      // position.
      Vector2 size{0, 0}, pivot{0.5f, 0.5f};
      if (auto* rect = text->gameObject.GetComponent<RectTransform>()) {
        size = rect->sizeDelta;
        pivot = rect->pivot;
      }
      // The unit scale is applied before the transform, so box and font size can stay in canvas
      // units.
      label.toWorld = glm::scale(text->transform.LocalToWorldMatrix(), Vector3{unit, unit, unit});
      // The pivot's y counts upwards and the box's downwards, hence 1 - pivot.y. For a box 50
      // high, pivot.y 1 gives 0 to 50, hanging below the origin, and pivot.y 0 gives -50 to 0.
      label.box = Rect{-pivot.x * size.x, -(1 - pivot.y) * size.y, size.x, size.y};
      label.distance = glm::dot(at - out->view.position, out->view.forward);
      label.value = RenderLook::LabelValue(label.text);
      out->labels.push_back(std::move(label));
    });
  }

  // [SECTION] canvas --------------------------------------------------------------------------

  void Quad(const Vector3 (&p)[4], const Vector2 (&uv)[4], Color c, Color c2, float kind, float p1 = 0, float p2 = 0,
            float p3 = 0) {
    CanvasItem& item = out->canvas.emplace_back();
    for (int i = 0; i < 4; ++i) {
      item.quad.corners[i] = p[i];
      item.quad.uv[i] = uv[i];
    }
    item.quad.color = c;
    item.quad.color2 = c2;
    item.quad.kind = kind;
    item.quad.p1 = p1;
    item.quad.p2 = p2;
    item.quad.p3 = p3;
  }

  void ScreenQuad(float x0, float y0, float x1, float y1, Vector2 uv0, Vector2 uv1, Color c, Color c2, float kind,
                  float p1 = 0, float p2 = 0, float p3 = 0) {
    out->canvas.emplace_back().quad = ScreenRectQuad(x0, y0, x1, y1, uv0, uv1, c, c2, kind, p1, p2, p3);
  }

  void RoundedRect(const Rect& r, float radius, Color c, float blur = 0) {
    CanvasQuad quad;
    if (RoundedRectQuad(r, radius, c, blur, quad)) out->canvas.emplace_back().quad = quad;
  }

  void TextItem(const Text& text, const Rect& rect, float size, Color fill, Color rim, float rimWidth) {
    CanvasItem& item = out->canvas.emplace_back();
    item.isText = true;
    // The drop shadow and the text above it come from the same component and so share one key.
    item.text.key = KeyOf(&text);
    item.text.text = text.text;
    item.text.rect = rect;
    item.text.size = size;
    item.text.alignment = text.alignment;
    item.text.fill = fill;
    item.text.rim = rim;
    item.text.rimWidth = rimWidth;
  }

  void GatherCanvases() {
    typed_registry::ForEach<Canvas>([&](Canvas* canvas) {
      if (!canvas->DestroyMarked() && canvas->IsActiveAndEnabled() && !canvas->worldSpace) canvases.push_back(canvas);
    });
    // Higher sortingOrder goes later in the list. The sort is stable so that canvases of equal
    // order do not swap places from one frame to the next through the sort.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* canvas : canvases) UiNode(canvas->gameObject, *canvas, canvas->ScaleFactor(), true);
    // Added after the last canvas, so confetti follows the whole interface in the list.
    Confetti();
  }

  // Walks the tree parent first, adding an object's own components and then its children, so
  // children come out over their parents. An inactive object ends its whole branch.
  void UiNode(GameObject& object, Canvas& canvas, float scale, bool isRoot) {
    if (!object.ActiveInHierarchy()) return;
    if (!isRoot && object.GetComponent<Canvas>()) return;  // a nested canvas draws in its own turn
    auto* rectTransform = object.GetComponent<RectTransform>();
    // An object without a RectTransform is laid out over the full canvas.
    Rect rect = rectTransform ? UiLayout::ScreenRect(*rectTransform) : UiLayout::CanvasRect(canvas);
    for (const auto& owned : object.Components()) {
      Component* c = owned.get();
      if (!c->Enabled() || c->DestroyMarked()) continue;
      // The type is checked by its slot first, which is what makes each static_cast below valid.
      // Components come in their order on the object, so that order decides what covers what.
      if (typed_registry::Is<Image>(*c, c->TypeSlot()))
        UiImage(static_cast<Image&>(*c), rect, scale);
      else if (typed_registry::Is<Slider>(*c, c->TypeSlot()))
        UiSlider(static_cast<Slider&>(*c), rect);
      else if (typed_registry::Is<Text>(*c, c->TypeSlot()))
        UiText(static_cast<Text&>(*c), rect, scale);
      else if (typed_registry::Is<Joystick>(*c, c->TypeSlot()))
        UiJoystick(static_cast<Joystick&>(*c), scale);
    }
    for (Transform* child : object.transform.Children()) UiNode(child->gameObject, canvas, scale, false);
  }

  void UiImage(const Image& image, const Rect& r, float scale) {
    Color c = image.color;
    if (c.a <= 0) return;
    const Button* button = image.gameObject.GetComponent<Button>();
    bool pressed = button && button->Enabled() && button->pressed;
    // Tinted before anything is drawn, so the lip is derived from the disabled colour too.
    if (button && !button->interactable) c = RenderLook::DisabledTint(c);
    Rect face = r;
    float radius = std::max(0.0f, image.cornerRadius * scale);
    const std::string& shape = image.shape;
    if (shape == "rounded" || shape == "rect" || shape == "circle") {
      if (shape == "rect") radius = 0;
      if (shape == "circle") {
        float d = std::min(r.width, r.height);
        // The largest circle that fits, centred: 100 by 60 gives a diameter of 60, moved in by 20
        // from the left.
        face = Rect{r.x + (r.width - d) / 2, r.y + (r.height - d) / 2, d, d};
        radius = d / 2;
      }
      // A popup's soft shadow goes in first so that the face covers it, and it fades with the
      // popup's own alpha.
      if (image.gameObject.GetComponent<Popup>())
        RoundedRect(Rect{face.x, face.y + 14 * scale, face.width, face.height}, radius, Color{0, 0, 0.08f, 0.3f * c.a},
                    26 * scale);
      if (button) {
        // A chunky key: a darker lip under the face; pressing pushes the face onto it.
        float lip = 10 * scale;
        RoundedRect(Rect{face.x, face.y + lip, face.width, face.height}, radius, Scaled(c, 0.68f));
        if (pressed) {
          // The pressed face sinks by 80 percent of the lip: at scale 1 it moves 8 of 10 pixels,
          // leaving 2 of the lip visible.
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
        // For a face 200 by 100 with radius 30 at scale 1, the band is 42 high, its radius min(26,
        // 21) = 21 and its inset max(6, 9) = 9, so it is 182 wide. A face too narrow for both
        // insets gets no band.
        const float bandRadius = std::min(std::max(0.0f, radius - 4 * scale), bandHeight / 2);
        const float inset = std::max(6 * scale, radius - bandRadius);
        if (face.width > 2 * inset)
          RoundedRect(Rect{face.x + inset, face.y + 4 * scale, face.width - 2 * inset, bandHeight}, bandRadius,
                      Color{1, 1, 1, 0.07f});
      }
    } else if (shape == "diamond") {
      if (pressed) c = Scaled(c, 0.82f);
      // The uv are offsets from the centre with y pointing up, matched by the half sizes in p1 and
      // p2.
      ScreenQuad(r.x, r.y, r.x + r.width, r.y + r.height, {-r.width / 2, r.height / 2}, {r.width / 2, -r.height / 2},
                 c, Color{}, 4, r.width / 2, r.height / 2);
    } else if (shape == "hand") {
      float d = std::min(r.width, r.height);
      float x = r.x + (r.width - d) / 2, y = r.y + (r.height - d) / 2;
      ScreenQuad(x, y, x + d, y + d, {-1, 1}, {1, -1}, c, Color{0.1f, 0.12f, 0.2f, 0.9f * c.a}, 5);
    } else if (int icon = IconNumber(shape); icon >= 0) {
      if (pressed) c = Scaled(c, 0.82f);
      float d = std::min(r.width, r.height);
      float x = r.x + (r.width - d) / 2, y = r.y + (r.height - d) / 2;
      // The object's own turn about z points an arrow; screen y runs down, the icon's up.
      float turn = glm::radians(image.transform.EulerAngles().z);
      ScreenQuad(x, y, x + d, y + d, {-1, 1}, {1, -1}, c, Color{}, 7, static_cast<float>(icon), turn);
    } else {
      Warn("shape:" + shape, "Renderer: unknown image shape \"" + shape + "\" on " + image.gameObject.Describe() +
                                 "; drawn as \"rounded\"");
      RoundedRect(face, radius, c);
    }
  }

  void UiSlider(const Slider& slider, const Rect& r) {
    float radius = std::min(r.width, r.height) / 2;
    RoundedRect(r, radius, slider.backgroundColor);
    float t = std::clamp(slider.Normalized(), 0.0f, 1.0f);
    if (t <= 0) return;
    float inset = std::min(r.height * 0.15f, 6.0f);
    // The fill is never narrower than it is high, so a small value shows as a full dot. A slider
    // 200 by 20 has an inset of 3; at 2 percent the width would be 3.88 and is raised to 14.
    Rect fill{r.x + inset, r.y + inset, std::max((r.width - 2 * inset) * t, r.height - 2 * inset), r.height - 2 * inset};
    RoundedRect(fill, fill.height / 2, slider.fillColor);
  }

  void UiJoystick(const Joystick& joystick, float scale) {
    // The joystick appears only while it is being dragged.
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
    // The knob's shadow, shifted down and blurred, is added before the knob so that it lies
    // beneath it.
    RoundedRect(Rect{k.x - knob, k.y - knob + 6 * scale, 2 * knob, 2 * knob}, knob, Color{0, 0, 0.1f, 0.2f}, 8 * scale);
    RoundedRect(Rect{k.x - knob, k.y - knob, 2 * knob, 2 * knob}, knob, joystick.knobColor);
  }

  void UiText(const Text& text, const Rect& rect, float scale) {
    if (text.text.empty()) return;
    Color rim = text.outline ? text.outlineColor : Color{0, 0, 0, 0};
    // Soft drop shadow under plain text lifts it off coloured panels.
    if (!text.outline && text.color.a > 0.5f) {
      // The shadow's offset is a twentieth of the font size but at least one pixel, so small text
      // still shows it.
      float off = std::max(1.0f, text.fontSize * scale * 0.05f);
      Rect shifted{rect.x, rect.y + off, rect.width, rect.height};
      TextItem(text, shifted, text.fontSize * scale, Color{0, 0, 0.1f, 0.22f * text.color.a}, Color{0, 0, 0, 0}, 0);
    }
    TextItem(text, rect, text.fontSize * scale, text.color, rim, text.outline ? 0.2f : 0);
  }

  void Confetti() {
    for (ParticleSystem* system : confetti) {
      const bool palette = RenderLook::UsesConfettiPalette(system->startColor);
      // The position in the particle list sets palette colour, spin and flutter phase, so
      // neighbours do not turn in step.
      int index = 0;
      for (const ParticleSystem::Particle& p : system->Particles()) {
        // Confetti lives in screen pixels already (y down).
        Vector2 at{p.position.x, p.position.y};
        // A particle without a lifetime counts as finished, which makes it fully transparent
        // below.
        float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
        Color c = palette ? RenderLook::ConfettiColour(index) : p.color;
        // Full strength for the first three quarters of life, then a linear fade: at t = 0.875
        // half the alpha is left.
        c.a *= 1 - std::clamp((t - 0.75f) / 0.25f, 0.0f, 1.0f);
        float w = std::max(p.size, 2.0f), h = w * 0.55f;
        float angle = p.age * (4 + static_cast<float>(index % 5)) + static_cast<float>(index) * 1.7f;
        // The flutter: the strip's apparent height swings as it turns over.
        h *= 0.35f + 0.65f * std::fabs(std::cos(p.age * 6 + static_cast<float>(index)));
        // Half the strip's width and half its height as turned vectors at right angles; the four
        // corners are the centre plus or minus each.
        Vector2 ax{std::cos(angle) * w / 2, std::sin(angle) * w / 2}, ay{-std::sin(angle) * h / 2, std::cos(angle) * h / 2};
        Vector2 q0 = at - ax - ay, q1 = at + ax - ay, q2 = at + ax + ay, q3 = at - ax + ay;
        Quad({{q0.x, q0.y, 0}, {q1.x, q1.y, 0}, {q2.x, q2.y, 0}, {q3.x, q3.y, 0}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, c,
             Color{}, 0);
        ++index;
      }
    }
  }

  // A road unused for more than two frames is dropped: one last requested in frame 10 goes in
  // frame 13. A road hidden for only a frame or two therefore avoids a rebuild.
  void EvictStale() {
    for (auto it = roads.begin(); it != roads.end();)
      it = it->second.lastFrame + 2 < frame ? roads.erase(it) : std::next(it);
  }
};

RenderListBuilder::RenderListBuilder() : _impl(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
RenderListBuilder::~RenderListBuilder() = default;

// The order of the steps matters. The view comes first because culling and distances read it,
// particles precede canvases because they collect the confetti, and shadows follow meshes because
// they need all the grounds.
void RenderListBuilder::Build(RenderList& out, int width, int height, float timeSeconds) {
  Impl& m = *_impl;
  ++m.frame;
  out.Clear();
  m.out = &out;
  m.grounds.clear();
  m.shadowed.clear();
  m.canvases.clear();
  m.confetti.clear();
  out.time = timeSeconds;
  m.SetView(Camera::Main(), width, height);
  m.SetLight(FindObjectOfType<Light>());
  // Each kind through its own list, so the cost follows what is drawn, not the scene.
  m.GatherMeshes();
  m.GatherLinesAndParticles();
  m.GatherCanvases();
  m.GatherLabels();
  m.GatherShadows();
  // Opaque front to back: the depth test then rejects hidden pixels before shading.
  std::sort(out.opaque.begin(), out.opaque.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
  // Transparent items go back to front, so that each blends over what lies behind it; labels are
  // ordered the same way.
  std::sort(out.transparent.begin(), out.transparent.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
  std::sort(out.labels.begin(), out.labels.end(),
            [](const WorldLabel& a, const WorldLabel& b) { return a.distance > b.distance; });
  // Comes after the meshes have been gathered, when the roads in use already carry this frame's
  // number.
  m.EvictStale();
  m.out = nullptr;
}
