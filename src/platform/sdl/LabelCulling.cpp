/*
 * Goes through the rectangles in rank order, hiding one when an earlier, still shown one covers
 * too much of it or crowds it sideways.
 */
#include "platform/sdl/LabelCulling.h"

#include <algorithm>

namespace LabelCulling {

namespace {
bool SideBySide(const Rect& a, const Rect& b, float sideGap) {
  if (sideGap <= 0 || b.width <= 0 || b.height <= 0) return false;
  const float shared = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  if (shared < 0.5f * std::min(a.height, b.height)) return false;
  // Negative when the two overlap horizontally, so even a slight overlap on one line counts as too
  // close.
  const float gap = std::max(a.x, b.x) - std::min(a.x + a.width, b.x + b.width);
  return gap < sideGap * std::min(a.height, b.height);
}
}  // namespace

std::vector<bool> Hidden(const std::vector<Rect>& ranked, float maxCovered, float sideGap) {
  std::vector<bool> hidden(ranked.size(), false);
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    const Rect& a = ranked[i];
    const float area = a.width * a.height;
    if (area <= 0) continue;
    for (std::size_t j = 0; j < i; ++j) {
      // Earlier verdicts are final: if A hides B, a C touching only B stays shown.
      if (hidden[j]) continue;
      const Rect& b = ranked[j];
      const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
      const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
      // Without the sign checks, two negative extents would multiply into a positive overlap.
      if ((w > 0 && h > 0 && w * h > maxCovered * area) || SideBySide(a, b, sideGap)) {
        hidden[i] = true;
        break;
      }
    }
  }
  return hidden;
}

}  // namespace LabelCulling
