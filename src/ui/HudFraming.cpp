#include "ui/HudFraming.h"

#include "platform/core/GameObject.h"
#include "platform/render/Render.h"
#include "platform/ui/UI.h"

#include <algorithm>

void HudFraming::Fields(FieldVisitor& v) {
  v("margin", margin);
  v("_band", _band);
  v("_backing", _backing);
}

// The band's place comes from its layout whether it is shown or not: hiding the HUD
// behind a panel must not make the level jump under it.
float HudFraming::BandBottom() const {
  float bottom = 0;
  float scale = 1;
  for (const Ref<RectTransform>& rect : _band) {
    if (!rect) continue;
    const Rect r = UiLayout::ScreenRect(*rect);
    bottom = std::max(bottom, r.y + r.height);
    if (auto* canvas = rect->gameObject.GetComponentInParent<Canvas>()) scale = canvas->ScaleFactor();
  }
  return bottom > 0 ? bottom + margin * scale : 0;
}

void HudFraming::LateUpdate() {
  const float bottom = BandBottom();
  // While a panel hides the HUD nothing holds the band: the world shows there again, in
  // the same framing, rather than an empty bar over the panel's dimmed level.
  bool shown = false;
  for (const Ref<RectTransform>& rect : _band) shown = shown || (rect && rect->gameObject.ActiveInHierarchy());
  if (Camera* camera = Camera::Main()) {
    camera->reservedTop = bottom;
    camera->drawReservedTop = !shown;
  }
  if (!_backing) return;
  if (_backing->gameObject.ActiveSelf() != shown) _backing->gameObject.SetActive(shown);
  // From the screen's very top (a notch's inset too) across its whole width, whatever
  // column the canvas takes: the world is cut off along the backing's lower edge.
  RectTransform& backing = *_backing;
  const Canvas* canvas = UiLayout::CanvasOf(backing);
  const RectTransform* parent = backing.transform.Parent() ? backing.transform.Parent()->gameObject.GetComponent<RectTransform>() : nullptr;
  const float scale = canvas ? canvas->ScaleFactor() : 0;
  if (!parent || scale <= 0) return;
  const Rect p = UiLayout::ScreenRect(*parent);
  const Rect screen = UiLayout::FullScreenRect();
  backing.anchorMin = {0, 1};
  backing.anchorMax = {1, 1};
  backing.pivot = {0.5f, 1};
  backing.sizeDelta = {(screen.width - p.width) / scale, bottom / scale};
  backing.anchoredPosition = {(screen.x + screen.width / 2 - (p.x + p.width / 2)) / scale, (p.y - screen.y) / scale};
}
