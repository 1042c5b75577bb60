// One frame's picture as plain data: what the camera sees and everything to draw, already
// decided (which items, in which order, in which colour, where each shadow lies), so that
// a backend only turns it into pixels and the rules of the look can be tested without any.
// Nothing here points into the world: the list stays valid after the world moves on.
//
// Coordinates are the engine's: +z forward, +y up, +x right as seen by a camera looking
// along its forward axis. Screen items are in drawable pixels, y down.
// Layer render/: may include base/, core/, motion/ and ui/.
#pragma once

#include "platform/base/Math.h"
#include "platform/render/MeshBuilder.h"
#include "platform/ui/UI.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Camera;
class Canvas;
class GameObject;
class Image;
class Joystick;
class MeshRenderer;
class ParticleSystem;
class Slider;
class Text;

struct WorldBox {
  Vector3 min{0, 0, 0}, max{0, 0, 0};
};

/// Outside when every corner lies beyond the same clip plane of `viewProj`.
bool BoxInView(const Matrix4& viewProj, const WorldBox& box);
/// The world box around a mesh's object-space bounds placed by `model`.
WorldBox BoundsOf(const Matrix4& model, Vector3 boundsMin, Vector3 boundsMax);

/// The view: from the main camera, or a fixed look at the origin when there is none.
struct RenderView {
  bool fromCamera = false;
  Matrix4 viewProj{1};
  Vector3 position{0, 10, -10};
  Vector3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
  Color background{0.55f, 0.8f, 0.95f, 1};
  int width = 1, height = 1;  ///< the drawable area the projection was made for
  /// Pixels at the top where no world is drawn (a HUD band holds them): the backend clips
  /// every world pass to the rows below, the screen canvases are drawn on the whole area.
  float worldTop = 0;
};

struct RenderLight {
  Vector3 direction{0.3f, -0.8f, 0.5f};  ///< unit length
  Color color{1, 0.97f, 0.92f, 1};
  Color ambient{0.55f, 0.6f, 0.7f, 1};
  float intensity = 1;
};

/// A road's ribbon, rebuilt only when its spline or width changes; a backend keeps its
/// uploaded copy for as long as it sees the same shape.
struct RoadShape {
  MeshData mesh;
};

struct DrawItem {
  int mesh = -1;         ///< MeshName id; ignored when `road` is set
  std::string meshName;  ///< the name behind `mesh`
  std::shared_ptr<const RoadShape> road;
  Matrix4 model{1};
  Color color{1, 0, 1, 1};  ///< magenta for a material the table does not have
  bool lit = true;
  bool water = false;
  /// World units of the faint tiles on a big flat floor's top, 0 for none.
  float tile = 0;
  float distance = 0;  ///< along the view's forward axis, to the item's centre
  bool outlined = false;
  Color outlineColor{0, 0, 0, 1};
  float outlineWidth = 0;  ///< world units, never negative
};

/// A soft dark disc on the ground under an object that casts one.
struct ShadowItem {
  Vector3 centre{0, 0, 0};  ///< a hair above the ground it lies on
  float radius = 0;
  float strength = 1;  ///< 1 on the ground, fading as the object rises
};

/// A flat, unbroken band lying on the ground around an object: how an outline reads (a
/// danger) from a camera looking down at the stage, where a hull around a box's edges
/// breaks up at its corners and thins out to a hairline on a phone.
struct RingItem {
  Vector3 centre{0, 0, 0};  ///< a hair above the ground under the object's middle
  float radius = 0;         ///< world units to the band's inner edge
  float width = 0;          ///< world units from the inner to the outer edge
  Color color;
};

struct LineItem {
  std::vector<Vector3> positions;  ///< world space, two or more
  float width = 0;
  Color color;
};

/// A world particle (confetti on a canvas are canvas quads).
struct ParticleItem {
  Vector3 position{0, 0, 0};
  Color color;
  float age = 0, lifetime = 1, size = 0;
  float scale = 1;  ///< the system's x scale
};

/// A world-space text: the digits over the wallets and the road's marks.
struct WorldLabel {
  std::uint64_t key = 0;  ///< stable while the text lives (a backend's layout cache)
  std::string text;
  float fontSize = 0;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  Color color;
  Color rim;  ///< always drawn: the text's own outline colour, else a dark one
  Matrix4 toWorld{1};  ///< canvas units in the object's plane to world space
  Rect box;            ///< in canvas units around the pivot, y down
  float distance = 0;
  /// Where labels overlap, the bigger value (the head, a danger) wins, then the nearer one;
  /// a text that does not start with a number, or a gain ("+2"), ranks last.
  long long value = 0;
};

/// A screen quad of the batch shader (kind and params as the shapes' shader reads them).
struct CanvasQuad {
  Vector3 corners[4];
  Vector2 uv[4];
  Color color, color2;
  float kind = 0, p1 = 0, p2 = 0, p3 = 0;
};

/// A screen rectangle in pixels (y down) as a flat quad of the shapes' shader.
CanvasQuad ScreenRectQuad(float x0, float y0, float x1, float y1, Vector2 uv0, Vector2 uv1, Color c, Color c2,
                          float kind, float p1 = 0, float p2 = 0, float p3 = 0);
/// A box with corners of `radius` pixels and an edge softened over `blur` pixels; false
/// when it would show nothing (see-through or empty).
bool RoundedRectQuad(const Rect& r, float radius, Color c, float blur, CanvasQuad& out);

struct CanvasText {
  std::uint64_t key = 0;
  std::string text;
  Rect rect;
  float size = 0;
  TextAnchor alignment = TextAnchor::UpperLeft;
  Color fill, rim;
  float rimWidth = 0;
};

/// One step of the screen canvases, in draw order: a quad or a text.
struct CanvasItem {
  bool isText = false;
  CanvasQuad quad;
  CanvasText text;
};

struct RenderList {
  RenderView view;
  RenderLight light;
  float time = 0;                       ///< unscaled seconds (water, waves)
  std::vector<DrawItem> opaque;         ///< front to back
  std::vector<DrawItem> transparent;    ///< back to front
  std::vector<WorldBox> occluders;      ///< opaque axis-aligned boxes: their tops hide what is under them
  std::vector<ShadowItem> shadows;
  std::vector<RingItem> rings;          ///< outlines, drawn over the shadows
  std::vector<LineItem> lines;
  std::vector<LineItem> debugLines;     ///< Debug::DrawLine, two points each
  std::vector<ParticleItem> particles;  ///< world particles
  std::vector<WorldLabel> labels;       ///< back to front
  std::vector<CanvasItem> canvas;       ///< screen canvases by sorting order, then confetti

  void Clear();
};

// --- the rules of the look, on plain numbers ----------------------------------------------

namespace RenderLook {
/// Faint floor tiles, 2 units across, on a lit mesh whose world box is a big (over 40
/// square units) flat (under 3 high) slab; none on water.
float FloorTile(const WorldBox& box, bool lit, bool water);
/// The top of the highest ground box under `object`'s centre that does not rise above its
/// bottom (5 cm of slack); the object's own bottom when there is none.
float ShadowGround(const WorldBox& object, const std::vector<WorldBox>& grounds);
/// The shadow of `object` on `ground`: wider and fainter the higher the object floats.
ShadowItem ShadowOn(const WorldBox& object, float ground);
/// The ring of an outline `width` wide around `object` (a world box): on its bottom, just
/// clear of the corners of its footprint; none (false) for a width of 0 or less.
bool OutlineRing(const WorldBox& object, float width, Color color, RingItem& out);
/// A button that cannot be pressed looks washed out: towards grey, a little see-through.
Color DisabledTint(Color c);
/// Confetti with a white start colour takes its colours from the party palette by
/// particle, any other keeps its own.
bool UsesConfettiPalette(Color startColor);
Color ConfettiColour(int index);
/// The leading number of a label's text, or the lowest value when it has none or it is a
/// gain ("+2", a pop-up: it gives way to any wallet's digit).
long long LabelValue(const std::string& text);
/// A world label's rim: the text's own outline colour when it has one, else a dark rim.
Color LabelRim(bool outline, Color outlineColor);
}  // namespace RenderLook

/// Builds the frame's RenderList from the loaded scenes. Keeps what must outlive a frame
/// (roads' ribbons, the meshes' bounds, which warnings were logged) between calls.
class RenderListBuilder {
 public:
  RenderListBuilder();
  ~RenderListBuilder();
  RenderListBuilder(const RenderListBuilder&) = delete;
  RenderListBuilder& operator=(const RenderListBuilder&) = delete;

  /// The list for a drawable area of `width` x `height` pixels at `timeSeconds`.
  void Build(RenderList& out, int width, int height, float timeSeconds);

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};
