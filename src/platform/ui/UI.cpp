// The UI data components, the rect layout maths, the pointer handling of buttons and the
// joystick, the popup backdrop, the immediate-mode GUI labels and the text layout that
// the renderer and the tests share.
#include "platform/ui/UI.h"

#include "platform/base/Context.h"

#include "platform/base/ScratchList.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Fields.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/motion/Tween.h"

#include <algorithm>
#include <cmath>

// [SECTION] components -----------------------------------------------------------------------

float Canvas::ScaleFactor() const {
  if (worldSpace) return 1;
  return UiLayout::ScreenScaleFor(referenceResolution);
}

void Canvas::Fields(FieldVisitor& v) {
  v("worldSpace", worldSpace);
  v("referenceResolution", referenceResolution);
  v("worldUnitsPerUnit", worldUnitsPerUnit);
  v("sortingOrder", sortingOrder);
}

void RectTransform::Fields(FieldVisitor& v) {
  v("anchorMin", anchorMin);
  v("anchorMax", anchorMax);
  v("pivot", pivot);
  v("anchoredPosition", anchoredPosition);
  v("sizeDelta", sizeDelta);
}

void Text::Fields(FieldVisitor& v) {
  v("text", text);
  v("fontSize", fontSize);
  v("color", color);
  VisitEnumField(v, "alignment", alignment, kTextAnchorNames);
  v("outline", outline);
  v("outlineColor", outlineColor);
}

void Image::Fields(FieldVisitor& v) {
  v("color", color);
  v("shape", shape);
  v("cornerRadius", cornerRadius);
  v("raycastTarget", raycastTarget);
  v("coversWorldLabels", coversWorldLabels);
}

float Slider::Normalized() const {
  float span = maxValue - minValue;
  if (!(std::abs(span) > 0)) return 0;
  return std::clamp((value - minValue) / span, 0.0f, 1.0f);
}

void Slider::Fields(FieldVisitor& v) {
  v("value", value);
  v("minValue", minValue);
  v("maxValue", maxValue);
  v("backgroundColor", backgroundColor);
  v("fillColor", fillColor);
}

void Button::Click() {
  if (!interactable) return;
  // A copy: an action may change the list or destroy the button (a menu closing itself).
  // Each action runs on its own: one that fails is logged against its target (or this
  // button, when the target is gone) and the others, and the rest of the input, still run.
  std::vector<ActionRef> actions = onClick;
  for (const ActionRef& action : actions) {
    const Component* owner = action.target ? action.target.Get() : this;
    const std::string callback = "button action " + action.method;
    engine_detail::Guarded(owner, callback.c_str(), [&] { action.Invoke(); });
  }
}

void Button::Fields(FieldVisitor& v) {
  v("onClick", onClick);
  v("interactable", interactable);
  v("pressed", pressed);
}

void Button::OnEnable() { pressed = false; }

void Button::OnDisable() { pressed = false; }

void Joystick::BeginDrag(Vector2 pointer) {
  _dragging = true;
  _base = pointer;
  _knob = pointer;
  _axes = {0, 0};
}

void Joystick::Drag(Vector2 pointer, float pixelsPerUnit) {
  if (!_dragging) BeginDrag(pointer);
  float radiusPixels = radius * pixelsPerUnit;
  if (!(radiusPixels > 0)) {
    _axes = {0, 0};
    _knob = _base;
    return;
  }
  // Screen y grows downwards; the axes are y up.
  Vector2 offset = pointer - _base;
  Vector2 axes{offset.x / radiusPixels, -offset.y / radiusPixels};
  float length = glm::length(axes);
  if (length > 1) {
    axes /= length;
    length = 1;
  }
  _knob = _base + Vector2{axes.x, -axes.y} * radiusPixels;
  _axes = length > deadZone ? axes : Vector2{0, 0};
}

void Joystick::EndDrag() {
  _dragging = false;
  _knob = _base;
  _axes = {0, 0};
}

void Joystick::Fields(FieldVisitor& v) {
  v("radius", radius);
  v("deadZone", deadZone);
  v("baseColor", baseColor);
  v("knobColor", knobColor);
}

void Joystick::OnDisable() { EndDrag(); }

// [SECTION] popup ------------------------------------------------------------------------------

void Popup::Open() {
  // The backdrop goes just behind the panel among its siblings, so it dims everything
  // drawn before the panel but not the panel's own card. It is kept in step with the
  // panel's anchored position (FollowPanel) because the menus close by sliding the
  // panel away, never by deactivating it: the backdrop must leave with it.
  const RectTransform* panel = GetComponent<RectTransform>();
  Transform* parent = transform.Parent();
  const Canvas* canvas = UiLayout::RootCanvasOf(transform);
  bool asSibling = panel && parent && canvas && &canvas->gameObject != &gameObject;

  GameObject& object = GameObject::Create("PopupBackground");
  object.layer = gameObject.layer;
  if (asSibling) {
    object.transform.SetParent(parent, false);
    object.transform.SetSiblingIndex(transform.GetSiblingIndex());
  } else {
    // A panel that is itself the canvas (or stands outside one): the backdrop can only
    // be its first child.
    object.transform.SetParent(&transform, false);
    object.transform.SetSiblingIndex(0);
  }

  RectTransform& rect = object.AddComponent<RectTransform>();
  rect.anchorMin = {0, 0};
  rect.anchorMax = {1, 1};
  rect.pivot = {0.5f, 0.5f};
  rect.anchoredPosition = {0, 0};
  rect.sizeDelta = {0, 0};
  Backdrop backdrop{Ref<GameObject>(object), Ref<RectTransform>(rect), {0, 0}};
  if (asSibling) {
    // Stretched over the parent, then widened and shifted so that it covers the whole
    // screen, the safe-area insets included.
    Rect canvasRect = UiLayout::FullScreenRect();
    float scale = canvas->ScaleFactor();
    Rect parentRect = canvasRect;
    if (const RectTransform* parentRt = parent->gameObject.GetComponent<RectTransform>())
      parentRect = UiLayout::ScreenRect(*parentRt);
    float left = parentRect.x - canvasRect.x;
    float right = canvasRect.x + canvasRect.width - (parentRect.x + parentRect.width);
    float top = parentRect.y - canvasRect.y;
    float bottom = canvasRect.y + canvasRect.height - (parentRect.y + parentRect.height);
    if (scale > 0) {
      rect.sizeDelta = {(left + right) / scale, (top + bottom) / scale};
      backdrop.offset = {(right - left) / 2 / scale, (top - bottom) / 2 / scale};
    }
  }
  // Older backdrops stay (the menus count on Open adding one each time) but are hidden:
  // stacked, a 30% dim would turn the screen black after a handful of wins.
  ShowBackdrops(false);
  _backdrops.push_back(backdrop);
  FollowPanel();

  Image& image = object.AddComponent<Image>();
  image.shape = "rect";
  image.cornerRadius = 0;
  image.color = backgroundColor;
  image.color.a = 0;
  Ref<Image> handle(image);
  Tweens::To([handle]() { return handle ? handle->color.a : 0.0f; },
             [handle](float alpha) {
               if (handle) handle->color.a = alpha;
             },
             backgroundColor.a, std::max(0.0f, fadeSeconds))
      .SetTarget(object);
}

void Popup::Close() {
  // Closing keeps the backdrops: the menus hide them by moving the panel away, and a
  // panel opened again fades in one more (the menus rely on both).
}

void Popup::ClearBackdrops() {
  for (Backdrop& b : _backdrops)
    if (GameObject* object = b.object.Get()) Destroy(*object);
  _backdrops.clear();
}

void Popup::FollowPanel() {
  const RectTransform* panel = GetComponent<RectTransform>();
  Vector2 shift = panel ? panel->anchoredPosition : Vector2{0, 0};
  std::erase_if(_backdrops, [](const Backdrop& b) { return !b.rect; });
  for (Backdrop& b : _backdrops)
    if (b.rect->transform.Parent() != &transform) b.rect->anchoredPosition = b.offset + shift;
}

void Popup::ShowBackdrops(bool shown) {
  // Only the newest backdrop is ever shown; a backdrop that is the panel's own child
  // comes and goes with the panel anyway.
  for (std::size_t i = 0; i < _backdrops.size(); ++i)
    if (GameObject* object = _backdrops[i].object.Get(); object && object->transform.Parent() != &transform)
      object->SetActive(shown && i + 1 == _backdrops.size());
}

void Popup::LateUpdate() { FollowPanel(); }

void Popup::OnEnable() { ShowBackdrops(true); }

void Popup::OnDisable() { ShowBackdrops(false); }

void Popup::OnDestroy() { ClearBackdrops(); }

void Popup::Fields(FieldVisitor& v) {
  v("backgroundColor", backgroundColor);
  v("fadeSeconds", fadeSeconds);
}

// [SECTION] layout -----------------------------------------------------------------------------

namespace UiLayout {

float ScaleFor(Vector2 referenceResolution, float screenWidth, float screenHeight) {
  (void)screenWidth;
  if (!(referenceResolution.y > 0) || !(screenHeight > 0)) return 1;
  return screenHeight / referenceResolution.y;
}

Rect CanvasRectFor(Vector2 referenceResolution, float screenWidth, float screenHeight) {
  Rect rect{0, 0, std::max(0.0f, screenWidth), std::max(0.0f, screenHeight)};
  if (referenceResolution.x > 0 && referenceResolution.y > 0 && screenHeight > 0) {
    float referenceAspect = referenceResolution.x / referenceResolution.y;
    if (screenWidth / screenHeight > referenceAspect) {
      rect.width = referenceResolution.x * ScaleFor(referenceResolution, screenWidth, screenHeight);
      rect.x = (screenWidth - rect.width) / 2;
    }
  }
  return rect;
}

namespace {

// A screen canvas inside the safe area, at the scale ScreenScaleFor gives: on screens wider
// than the reference it keeps the reference's aspect, centred, as CanvasRectFor does.
Rect ScreenCanvasRect(Vector2 referenceResolution) {
  const Rect safe = SafeScreenRect();
  Rect rect = safe;
  const float scale = ScreenScaleFor(referenceResolution);
  if (referenceResolution.x > 0 && referenceResolution.y > 0 && safe.height > 0 && scale > 0) {
    const float widest = safe.height * referenceResolution.x / referenceResolution.y;
    if (safe.width > widest) {
      rect.width = widest;
      rect.x = safe.x + (safe.width - widest) / 2;
    }
  }
  return rect;
}

}  // namespace

Rect CanvasRect(const Canvas& canvas) {
  if (canvas.worldSpace) {
    Vector2 size = canvas.referenceResolution;
    if (const RectTransform* own = canvas.gameObject.GetComponent<RectTransform>()) size = own->sizeDelta;
    return Rect{0, 0, size.x, size.y};
  }
  return ScreenCanvasRect(canvas.referenceResolution);
}

Rect FullScreenRect() { return Rect{0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())}; }

Rect SafeScreenRect() {
  const ScreenInsets in = Screen::SafeInsets();
  return Rect{static_cast<float>(in.left), static_cast<float>(in.top),
              static_cast<float>(std::max(Screen::Width() - in.left - in.right, 0)),
              static_cast<float>(std::max(Screen::Height() - in.top - in.bottom, 0))};
}

float ScreenScaleFor(Vector2 referenceResolution) {
  const Rect safe = SafeScreenRect();
  float scale = ScaleFor(referenceResolution, safe.width, safe.height);
  if (const float dpi = Screen::Dpi(); dpi > 0) scale = std::min(scale, dpi / 25.4f * kMaxMillimetresPerUnit);
  return scale;
}

Rect ChildRect(const Rect& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition,
               Vector2 sizeDelta, float scale) {
  // Worked in a y-up frame with the parent's bottom left at the origin, as the anchors
  // and the anchored position are given; turned into top-left pixels at the end.
  float spanX = (anchorMax.x - anchorMin.x) * parent.width;
  float spanY = (anchorMax.y - anchorMin.y) * parent.height;
  float width = spanX + sizeDelta.x * scale;
  float height = spanY + sizeDelta.y * scale;
  float pivotX = anchorMin.x * parent.width + spanX * pivot.x + anchoredPosition.x * scale;
  float pivotY = anchorMin.y * parent.height + spanY * pivot.y + anchoredPosition.y * scale;
  float left = pivotX - width * pivot.x;
  float bottom = pivotY - height * pivot.y;
  return Rect{parent.x + left, parent.y + parent.height - (bottom + height), width, height};
}

Rect ChildRect(const Rect& parent, const RectTransform& child, float scale) {
  return ChildRect(parent, child.anchorMin, child.anchorMax, child.pivot, child.anchoredPosition, child.sizeDelta,
                   scale);
}

Canvas* CanvasOf(const RectTransform& rect) { return rect.gameObject.GetComponentInParent<Canvas>(); }

Canvas* RootCanvasOf(const Transform& transform) {
  Canvas* root = nullptr;
  for (const Transform* t = &transform; t; t = t->Parent())
    if (Canvas* c = t->gameObject.GetComponent<Canvas>()) root = c;
  return root;
}

namespace {

// The rectangle of `t` given the root canvas's rectangle; objects without a
// RectTransform pass their parent's rectangle through.
Rect RectBelow(const Transform& t, const Canvas* root, const Rect& rootRect, float scale) {
  if (root && &t == &root->transform) return rootRect;
  Rect parentRect = t.Parent() ? RectBelow(*t.Parent(), root, rootRect, scale) : rootRect;
  if (const RectTransform* rt = t.gameObject.GetComponent<RectTransform>()) return ChildRect(parentRect, *rt, scale);
  return parentRect;
}

}  // namespace

Rect ScreenRect(const RectTransform& rect) {
  const Canvas* root = RootCanvasOf(rect.transform);
  if (root) return RectBelow(rect.transform, root, CanvasRect(*root), root->ScaleFactor());
  const Vector2 reference{1080, 1920};
  return RectBelow(rect.transform, nullptr, ScreenCanvasRect(reference), ScreenScaleFor(reference));
}

namespace {

int SortingOrderOf(const Transform& t) {
  const Canvas* canvas = t.gameObject.GetComponentInParent<Canvas>();
  return canvas ? canvas->sortingOrder : 0;
}

int Depth(const Transform* t) {
  int depth = 0;
  for (; t->Parent(); t = t->Parent()) ++depth;
  return depth;
}

}  // namespace

bool IsDrawnAbove(const Transform& a, const Transform& b) {
  if (&a == &b) return false;
  int orderA = SortingOrderOf(a), orderB = SortingOrderOf(b);
  if (orderA != orderB) return orderA > orderB;
  if (a.IsChildOf(b)) return true;
  if (b.IsChildOf(a)) return false;
  // Bring both to the same depth, then climb together to the children of the common
  // ancestor (or the two roots) and compare their places.
  const Transform* x = &a;
  const Transform* y = &b;
  int dx = Depth(x), dy = Depth(y);
  for (; dx > dy; --dx) x = x->Parent();
  for (; dy > dx; --dy) y = y->Parent();
  while (x->Parent() != y->Parent()) {
    x = x->Parent();
    y = y->Parent();
  }
  if (x->Parent()) return x->GetSiblingIndex() > y->GetSiblingIndex();
  return x->gameObject.CreationIndex() > y->gameObject.CreationIndex();
}

}  // namespace UiLayout

// [SECTION] pointer input ----------------------------------------------------------------------

struct UiSystem::Impl {
  Ref<Button> pressed;    // the button the pointer went down on
  Ref<Joystick> dragged;  // the joystick being dragged
  float dragScale = 1;    // pixels per canvas unit of the dragged joystick's canvas
  bool pressOnControl = false;  // the current (or just released) press began on a button
};

UiSystem::UiSystem() : _impl(std::make_unique<Impl>()) {}

bool UiSystem::PressOnControl() {
  const EngineContext* c = CurrentContext();
  return c && c->ui && c->ui->_impl->pressOnControl;
}

UiSystem::~UiSystem() = default;

namespace {

// A screen canvas that is enabled and on an active object, or nullptr.
const Canvas* LiveScreenCanvas(const Component& element) {
  const Canvas* canvas = UiLayout::RootCanvasOf(element.transform);
  if (!canvas || canvas->worldSpace || !canvas->IsActiveAndEnabled()) return nullptr;
  // A nested canvas that is disabled hides its part of the tree too.
  if (const Canvas* nearest = element.gameObject.GetComponentInParent<Canvas>(); nearest && !nearest->IsActiveAndEnabled())
    return nullptr;
  return canvas;
}

// The element's rectangle if the pointer may hit it at all.
bool HitRect(const Component& element, Vector2 pointer, Rect& out) {
  if (!element.IsActiveAndEnabled()) return false;
  const RectTransform* rt = element.gameObject.GetComponent<RectTransform>();
  if (!rt || !LiveScreenCanvas(element)) return false;
  out = UiLayout::ScreenRect(*rt);
  return out.width > 0 && out.height > 0 && out.Contains(pointer);
}

}  // namespace

void UiSystem::ProcessInput() {
  const FrameInput& input = Input::Current();
  Impl& s = *_impl;
  Vector2 pointer = input.pointerPosition;
  if (!input.pointerWentDown && !input.pointerHeld && !input.pointerWentUp) s.pressOnControl = false;

  if (input.pointerWentDown) {
    // Releasing a stale press first keeps a lost release from leaving a button down.
    if (Button* old = s.pressed.Get()) old->pressed = false;
    s.pressed.Reset();
    if (Joystick* old = s.dragged.Get()) old->EndDrag();
    s.dragged.Reset();

    // The topmost element under the pointer takes the press; only buttons and the
    // joystick take part, so a decorative image never swallows a tap.
    Component* top = nullptr;
    Rect rect;
    ScratchList<Button*> buttons;
    FindObjectsOfType(*buttons);
    for (Button* button : *buttons)
      if (HitRect(*button, pointer, rect) && (!top || UiLayout::IsDrawnAbove(button->transform, top->transform)))
        top = button;
    ScratchList<Joystick*> joysticks;
    FindObjectsOfType(*joysticks);
    for (Joystick* joystick : *joysticks)
      if (HitRect(*joystick, pointer, rect) && (!top || UiLayout::IsDrawnAbove(joystick->transform, top->transform)))
        top = joystick;

    s.pressOnControl = dynamic_cast<Button*>(top) != nullptr;
    if (auto* button = dynamic_cast<Button*>(top)) {
      // A button that is not interactable still covers what lies under it.
      if (button->interactable) {
        button->pressed = true;
        s.pressed = Ref<Button>(button);
      }
    } else if (auto* joystick = dynamic_cast<Joystick*>(top)) {
      const Canvas* canvas = LiveScreenCanvas(*joystick);
      s.dragScale = canvas ? canvas->ScaleFactor() : 1;
      joystick->BeginDrag(pointer);
      s.dragged = Ref<Joystick>(joystick);
    }
  }

  if (Joystick* joystick = s.dragged.Get()) {
    // A joystick switched off (or ended) mid-drag waits for a new press.
    if (!joystick->IsActiveAndEnabled() || !joystick->Dragging()) {
      joystick->EndDrag();
      s.dragged.Reset();
    } else if (input.pointerHeld || input.pointerWentDown) {
      joystick->Drag(pointer, s.dragScale);
    }
  }

  bool released = input.pointerWentUp || !input.pointerHeld;
  if (!released) {
    // Held: the button looks pressed only while the pointer is over it, telling the
    // player that letting go here would cancel.
    if (Button* button = s.pressed.Get()) {
      Rect rect;
      button->pressed = HitRect(*button, pointer, rect);
    }
    return;
  }

  if (Joystick* joystick = s.dragged.Get()) joystick->EndDrag();
  s.dragged.Reset();

  if (Button* button = s.pressed.Get()) {
    button->pressed = false;
    s.pressed.Reset();
    Rect rect;
    if (input.pointerWentUp && !input.pointerCancelled && button->interactable && HitRect(*button, pointer, rect))
      button->Click();
  } else {
    s.pressed.Reset();
  }
}

// [SECTION] immediate-mode GUI -----------------------------------------------------------------

GuiPass::GuiPass() = default;
GuiPass::~GuiPass() = default;

GuiPass& GuiPass::Current() {
  GuiPass* gui = RequireContext("the GUI").gui;
  if (!gui) context_detail::ThrowNoEngine("the GUI");
  return *gui;
}

void GUI::Label(const Rect& rect, std::string_view text, const GUIStyle& style) {
  GuiPass::Current().labels.push_back(GuiPass::LabelCommand{rect, std::string(text), style});
}

// [SECTION] anchored-position tweens -----------------------------------------------------------

// The tween system moves the field through this (the engine hands it to the world's
// hooks): it knows RectTransform only by name.
Vector2& ui_detail::AnchorOf(Object& target) { return static_cast<RectTransform&>(target).anchoredPosition; }

Tween Tweens::AnchorPos(RectTransform& target, Vector2 endAnchoredPosition, float duration, bool snapping) {
  return tween_detail::AnchorTween(target, endAnchoredPosition, duration, snapping);
}

Tween Tweens::ShakeAnchorPos(RectTransform& target, float duration, float strength, int vibrato, float randomness,
                             bool snapping, bool fadeOut) {
  return tween_detail::ShakeAnchorTween(target, duration, strength, vibrato, randomness, snapping, fadeOut);
}

// [SECTION] text layout ------------------------------------------------------------------------

namespace TextLayout {

namespace {

enum class Column { Left, Center, Right };
enum class Row { Upper, Middle, Lower };

Column ColumnOf(TextAnchor a) {
  switch (a) {
    case TextAnchor::UpperLeft:
    case TextAnchor::MiddleLeft:
    case TextAnchor::LowerLeft:
      return Column::Left;
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter:
      return Column::Center;
    default:
      return Column::Right;
  }
}

Row RowOf(TextAnchor a) {
  switch (a) {
    case TextAnchor::UpperLeft:
    case TextAnchor::UpperCenter:
    case TextAnchor::UpperRight:
      return Row::Upper;
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
      return Row::Middle;
    default:
      return Row::Lower;
  }
}

void WrapParagraph(std::string_view paragraph, float maxWidth,
                   const std::function<float(std::string_view)>& measure, std::vector<Line>& out) {
  float whole = measure(paragraph);
  if (maxWidth <= 0 || whole <= maxWidth) {
    out.push_back(Line{std::string(paragraph), whole});
    return;
  }
  // Greedy: as many words as fit; a single word wider than the line keeps a line of its
  // own rather than being cut.
  std::string current;
  std::size_t pos = 0;
  bool any = false;
  while (pos <= paragraph.size()) {
    std::size_t space = paragraph.find(' ', pos);
    std::size_t end = space == std::string_view::npos ? paragraph.size() : space;
    std::string_view word = paragraph.substr(pos, end - pos);
    pos = end + 1;
    if (word.empty()) {
      if (space == std::string_view::npos) break;
      continue;
    }
    if (!any) {
      current.assign(word);
      any = true;
    } else {
      std::string candidate = current + " " + std::string(word);
      if (measure(candidate) <= maxWidth) {
        current = std::move(candidate);
      } else {
        out.push_back(Line{current, measure(current)});
        current.assign(word);
      }
    }
    if (space == std::string_view::npos) break;
  }
  out.push_back(Line{current, any ? measure(current) : 0});
}

}  // namespace

std::vector<Line> Wrap(std::string_view text, float maxWidth, const std::function<float(std::string_view)>& measure) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t newline = text.find('\n', start);
    std::string_view paragraph = text.substr(start, newline == std::string_view::npos ? text.size() - start : newline - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    WrapParagraph(paragraph, maxWidth, measure, lines);
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  return lines;
}

Vector2 AlignBlock(const Rect& rect, float blockWidth, float blockHeight, TextAnchor alignment) {
  Vector2 origin{rect.x, rect.y};
  switch (ColumnOf(alignment)) {
    case Column::Left: break;
    case Column::Center: origin.x += (rect.width - blockWidth) / 2; break;
    case Column::Right: origin.x += rect.width - blockWidth; break;
  }
  switch (RowOf(alignment)) {
    case Row::Upper: break;
    case Row::Middle: origin.y += (rect.height - blockHeight) / 2; break;
    case Row::Lower: origin.y += rect.height - blockHeight; break;
  }
  return origin;
}

float AlignLine(float blockWidth, float lineWidth, TextAnchor alignment) {
  switch (ColumnOf(alignment)) {
    case Column::Left: return 0;
    case Column::Center: return (blockWidth - lineWidth) / 2;
    case Column::Right: return blockWidth - lineWidth;
  }
  return 0;
}

}  // namespace TextLayout
