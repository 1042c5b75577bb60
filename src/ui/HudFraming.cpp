#include "ui/HudFraming.h"

#include "platform/core/GameObject.h"
#include "platform/render/Render.h"
#include "platform/ui/UI.h"

#include <algorithm>

void HudFraming::Fields(FieldVisitor& v) {
  v("margin", margin);
  v("_band", _band);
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
  if (Camera* camera = Camera::Main()) camera->reservedTop = BandBottom();
}
