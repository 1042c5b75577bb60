/*
 * Walks the object tree of each live screen canvas to list the pixel rectangles it covers, and
 * tests a rectangle against such a list, which is built anew per call.
 */
#include "platform/ui/UiCover.h"

#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"
#include "platform/core/TypedRegistry.h"

namespace {

void Walk(GameObject& object, bool isRoot, std::vector<Rect>& out) {
  // ActiveSelf is enough here: the root was active in its hierarchy, and an inactive object ends
  // the walk for its whole subtree.
  if (!object.ActiveSelf()) return;
  if (!isRoot && object.GetComponent<Canvas>()) return;  // a nested canvas is walked as its own
  if (auto* rect = object.GetComponent<RectTransform>()) {
    const Rect r = UiLayout::ScreenRect(*rect);
    bool covers = false;
    if (auto* image = object.GetComponent<Image>(); image && image->Enabled() && image->coversWorldLabels && image->color.a > 0) covers = true;
    if (auto* slider = object.GetComponent<Slider>(); slider && slider->Enabled()) covers = true;
    if (auto* text = object.GetComponent<Text>(); text && text->Enabled() && !text->text.empty() && text->color.a > 0)
      covers = true;
    if (covers && r.width > 0 && r.height > 0) out.push_back(r);
  }
  // Children are walked even when this object has no RectTransform or covers nothing itself.
  for (Transform* child : object.transform.Children()) Walk(child->gameObject, false, out);
}

}  // namespace

std::vector<Rect> UiCover::Rects() {
  std::vector<Rect> out;
  typed_registry::ForEach<Canvas>([&](Canvas* canvas) {
    if (!canvas->DestroyMarked() && canvas->IsActiveAndEnabled() && !canvas->worldSpace) Walk(canvas->gameObject, true, out);
  });
  return out;
}

bool UiCover::Overlaps(const Rect& r, const std::vector<Rect>& covers) {
  // An empty rectangle lying inside a cover would pass the strict comparisons below.
  if (r.width <= 0 || r.height <= 0) return false;
  // Touching edges do not count: x spans 0..10 and 10..20 fail on 10 < 10.
  for (const Rect& c : covers)
    if (r.x < c.x + c.width && c.x < r.x + r.width && r.y < c.y + c.height && c.y < r.y + r.height) return true;
  return false;
}
