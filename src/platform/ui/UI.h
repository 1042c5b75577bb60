// The screen-space (and world-space) user interface as plain data: canvases, rect
// transforms laid out from a 1080x1920 reference, text labels, images, sliders, buttons,
// the on-screen joystick, the popup backdrop, and the immediate-mode GUI labels of OnGUI.
// Game logic reads and writes these; the UiSystem turns the frame's pointer into button
// clicks and joystick axes; the window backend draws them.
// Layer ui/: the UI data components and the GUI pass. May include base/, core/ and motion/
// (widgets animate through tweens).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/base/Math.h"
#include "platform/motion/Tween.h"

#include <functional>
#include <memory>
#include <string_view>
#include <string>
#include <vector>

/// Pixel rectangle, origin at the top left of the screen, y down.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  bool operator==(const Rect&) const = default;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
inline constexpr const char* kTextAnchorNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                  "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                  "LowerLeft",  "LowerCenter",  "LowerRight"};

/// Root of a UI tree. Screen space: scaled so that the reference resolution's height fits
/// the screen's height; on a screen relatively wider than the reference the canvas is the
/// reference-shaped column in the middle (see UiLayout). World space: the tree is drawn in
/// the canvas object's plane, one canvas unit = `worldUnitsPerUnit` world units.
class Canvas : public Component {
 public:
  bool worldSpace = false;
  Vector2 referenceResolution{1080, 1920};
  float worldUnitsPerUnit = 0.01f;
  int sortingOrder = 0;  ///< screen canvases are drawn in ascending order
  /// Pixels per canvas unit on the current screen (screen space); 1 for world space.
  float ScaleFactor() const;
  void Fields(FieldVisitor& v) override;
};

/// Placement of a UI element inside its parent's rectangle (Unity-style anchors).
class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};  ///< 0..1 of the parent's rectangle, (0,0) = bottom left
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{0, 0};  ///< canvas units, y up, from the anchor to the pivot
  Vector2 sizeDelta{100, 100};     ///< canvas units, added to the anchors' span
  void Fields(FieldVisitor& v) override;
};

namespace Tweens {
/// The anchored position (canvas units) to `endAnchoredPosition`.
Tween AnchorPos(RectTransform& target, Vector2 endAnchoredPosition, float duration, bool snapping = false);
/// Random shakes of the anchored position (canvas units, in its plane), as ShakePosition.
Tween ShakeAnchorPos(RectTransform& target, float duration, float strength, int vibrato = 10,
                     float randomness = 90, bool snapping = false, bool fadeOut = true);
}  // namespace Tweens

/// A text label (screen canvases and world-space labels such as the wallet digits).
class Text : public Component {
 public:
  std::string text;
  float fontSize = 48;  ///< canvas units
  Color color{1, 1, 1, 1};
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool outline = false;  ///< a dark rim for labels over busy backgrounds
  Color outlineColor{0, 0, 0, 0.75f};
  void Fields(FieldVisitor& v) override;
};

/// A filled shape: "rounded" (rounded rectangle), "circle", "rect", "hand", "diamond", or an
/// icon drawn square in the middle of the rectangle: "pause", "restart", "speaker",
/// "speakerOff", "vibrate", "vibrateOff", "arrow" (pointing right, turned by the object's
/// rotation about z, counter-clockwise on screen).
class Image : public Component {
 public:
  Color color{1, 1, 1, 1};
  std::string shape = "rounded";
  float cornerRadius = 24;  ///< canvas units
  bool raycastTarget = true;
  /// World labels under the image are left out (a pill or panel); false for pointers and
  /// hints that point at the world and must leave the digits they point at readable.
  bool coversWorldLabels = true;
  void Fields(FieldVisitor& v) override;
};

class Slider : public Component {
 public:
  float value = 0;
  float minValue = 0;
  float maxValue = 1;
  Color backgroundColor{0, 0, 0, 0.35f};
  Color fillColor{0.3f, 0.85f, 0.4f, 1};
  float Normalized() const;
  void Fields(FieldVisitor& v) override;
};

/// A button: a press and a release inside its rectangle call `onClick`, in order.
class Button : public Component {
 public:
  std::vector<ActionRef> onClick;
  bool interactable = true;
  bool pressed = false;  ///< held down with the pointer over it (the renderer darkens it)
  void Click();          ///< as if tapped
  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
};

/// The on-screen joystick: a press inside its rectangle starts a drag; the base sits where
/// the press began and the knob follows the pointer within `radius` canvas units. Axes are
/// the knob offset / radius, in -1..1 (x right, y up), and 0 when released.
class Joystick : public Component {
 public:
  float radius = 160;
  float deadZone = 0;
  Color baseColor{1, 1, 1, 0.35f};
  Color knobColor{1, 1, 1, 0.85f};

  float Horizontal() const { return _axes.x; }
  float Vertical() const { return _axes.y; }
  Vector2 Direction() const { return _axes; }
  bool Dragging() const { return _dragging; }
  Vector2 BaseScreenPosition() const { return _base; }  ///< pixels
  Vector2 KnobScreenPosition() const { return _knob; }  ///< pixels

  /// The UiSystem's drag: pointer positions in pixels, `pixelsPerUnit` the canvas scale.
  void BeginDrag(Vector2 pointer);
  void Drag(Vector2 pointer, float pixelsPerUnit);
  void EndDrag();
  void Fields(FieldVisitor& v) override;
  void OnDisable() override;

 private:
  bool _dragging = false;
  Vector2 _base{0, 0};
  Vector2 _knob{0, 0};
  Vector2 _axes{0, 0};
};

/// The popup of a panel. Open() adds a backdrop: an object "PopupBackground" placed as
/// the sibling just behind the panel (drawn under the panel and over everything before
/// it), with an Image of `backgroundColor` whose alpha fades from 0 to backgroundColor.a
/// over `fadeSeconds` of scaled time. It covers the whole canvas while the panel sits at
/// its open place (anchored position 0, 0) and follows the panel's anchored position
/// every frame, so it leaves with the panel when the panel slides back to its closed
/// place; it is hidden while the popup is disabled and goes when the popup goes. Every
/// Open adds one more backdrop and Close removes none (the menus rely on both), but only
/// the newest is shown: stacked dims would darken the screen a little more every win.
class Popup : public Component {
 public:
  Color backgroundColor{0.05f, 0.08f, 0.15f, 0.6f};
  float fadeSeconds = 0.4f;  ///< seconds of scaled time
  void Open();
  void Close();  ///< keeps the backdrops
  /// Removes every backdrop Open has added (at the end of the frame). For a new start of
  /// the screen the panel belongs to: without it the backdrops of a long session pile up,
  /// one per opening, for as long as the panel lives.
  void ClearBackdrops();
  void Fields(FieldVisitor& v) override;
  /// Keeps the backdrops with the panel (after the frame's tweens have moved it).
  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Backdrop {
    Ref<GameObject> object;
    Ref<RectTransform> rect;
    Vector2 offset{0, 0};  ///< anchored position that covers the canvas with the panel at (0, 0)
  };
  void FollowPanel();
  void ShowBackdrops(bool shown);
  std::vector<Backdrop> _backdrops;
};

// --- layout maths ------------------------------------------------------------------------

// Screen canvases match the reference height: one canvas unit is screenHeight / 1920
// pixels on any screen. On a screen narrower than the reference aspect the canvas is the
// whole screen (fewer than 1080 units wide; anchors keep edge elements at the edges). On
// a relatively wider screen (a desktop window dragged wide) the canvas is a column of
// exactly 1080 x 1920 units centred on the screen, so the portrait layout keeps its shape
// and edge-anchored HUD elements stay next to the play area. Panels wait for their turn
// outside the canvas rectangle, so screen canvases are meant to be drawn clipped to
// CanvasRect (the 3D view may fill the whole screen).
namespace UiLayout {
/// The element's rectangle in screen pixels (screen canvases), walking up to its
/// outermost canvas. On a world-space canvas: in canvas units from the top left of the
/// canvas rectangle (the canvas object's RectTransform size, else the reference size).
/// Outside any canvas: laid out as on a default screen canvas.
Rect ScreenRect(const RectTransform& rect);
/// The same computation on plain numbers: `parent` in pixels, `scale` pixels per unit.
Rect ChildRect(const Rect& parent, const RectTransform& child, float scale);
Rect ChildRect(const Rect& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition,
               Vector2 sizeDelta, float scale);
/// Pixels per canvas unit for a reference resolution on a screen (match height).
float ScaleFor(Vector2 referenceResolution, float screenWidth, float screenHeight);
/// The canvas rectangle in pixels for a reference resolution on a screen (see above).
Rect CanvasRectFor(Vector2 referenceResolution, float screenWidth, float screenHeight);
/// The rectangle of a canvas: pixels for screen canvases on the current screen (inside its
/// safe area), canvas units (origin 0, 0) for world-space ones.
Rect CanvasRect(const Canvas& canvas);
/// The current screen in pixels, less its safe-area insets (Screen::SafeInsets).
Rect SafeScreenRect();
/// The whole current screen in pixels, insets included (what a backdrop dims).
Rect FullScreenRect();
/// Largest physical size of one canvas unit, in millimetres: on big screens (tablets,
/// monitors) with a known DPI the canvas gains units instead of growing its buttons past
/// what a hand needs. A 1920-unit-high phone canvas is about 0.08 mm a unit.
inline constexpr float kMaxMillimetresPerUnit = 0.14f;
/// Pixels per canvas unit for a screen canvas on the current screen: the safe area's
/// height over the reference height, capped by kMaxMillimetresPerUnit when the DPI is known.
float ScreenScaleFor(Vector2 referenceResolution);
/// The canvas above an element (the nearest, its own included), or nullptr.
Canvas* CanvasOf(const RectTransform& rect);
/// The outermost canvas above an element: the one whose rectangle the layout starts from.
Canvas* RootCanvasOf(const Transform& transform);
/// Drawing order within and across screen canvases: true when `a` is drawn over `b`
/// (higher canvas sorting order; then later in the hierarchy, children over parents,
/// later siblings over earlier ones; then later-created top-level objects).
bool IsDrawnAbove(const Transform& a, const Transform& b);
}  // namespace UiLayout

/// Turns the frame's pointer into button presses/clicks and joystick drags (frame step 1).
/// A press goes to the topmost button or joystick under the pointer (see IsDrawnAbove)
/// among active, enabled elements of enabled screen canvases; images and texts never take
/// it. A button that is not interactable takes the press and does nothing. Release inside
/// the pressed button clicks it; release elsewhere cancels. A joystick drags from its press
/// until the release, also when the pointer leaves its rectangle.
class UiSystem {
 public:
  UiSystem();
  ~UiSystem();
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;
  void ProcessInput();
  /// True from the frame a press goes down on a button (interactable or not) until the
  /// frame it is released, both included: gameplay that reacts to presses (starting the
  /// run, firing) leaves such a press to the interface.
  static bool PressOnControl();
  struct Impl;

 private:
  std::unique_ptr<Impl> _impl;
};

// --- immediate-mode GUI --------------------------------------------------------------------

struct GUIStyle {
  int fontSize = 24;  ///< pixels
  Color textColor{0, 0, 0, 1};
  TextAnchor alignment = TextAnchor::UpperLeft;
};

/// Labels drawn in the GUI pass; call from OnGUI. Positions in screen pixels.
class GUI {
 public:
  static void Label(const Rect& rect, std::string_view text, const GUIStyle& style);
};

/// The labels of this frame's GUI pass (cleared at the start of each pass). The engine makes
/// one; GUI::Label adds to it until it is destroyed.
class GuiPass {
 public:
  GuiPass();
  ~GuiPass();
  GuiPass(const GuiPass&) = delete;
  GuiPass& operator=(const GuiPass&) = delete;
  /// The current engine's pass; throws std::logic_error when there is none.
  static GuiPass& Current();
  struct LabelCommand {
    Rect rect;
    std::string text;
    GUIStyle style;
  };
  std::vector<LabelCommand> labels;
};

/// Text layout shared by the renderer and tests: splits `text` into lines at "\n" and at
/// word boundaries wider than `maxWidth` (0: no wrapping), with `advance` giving a
/// character run's width.
namespace TextLayout {
struct Line {
  std::string text;
  float width = 0;
};
std::vector<Line> Wrap(std::string_view text, float maxWidth, const std::function<float(std::string_view)>& measure);
/// Top-left origin of a block of `blockWidth` x `blockHeight` inside `rect`, aligned.
Vector2 AlignBlock(const Rect& rect, float blockWidth, float blockHeight, TextAnchor alignment);
/// X offset of one line of `lineWidth` within a block of `blockWidth`.
float AlignLine(float blockWidth, float lineWidth, TextAnchor alignment);
}  // namespace TextLayout

namespace ui_detail {
/// The anchored position of a RectTransform, for the tween system (through the world's hooks).
Vector2& AnchorOf(Object& target);
}  // namespace ui_detail
