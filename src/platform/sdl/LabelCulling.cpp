/*
 * Settles visibility in one greedy pass, testing each rectangle only against earlier ones, whose
 * fate is already decided.
 */
#include "platform/sdl/LabelCulling.h"

#include <algorithm>

namespace LabelCulling {

std::vector<bool> Hidden(const std::vector<Rect>& ranked, float maxCovered) {
  std::vector<bool> hidden(ranked.size(), false);
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    const Rect& a = ranked[i];
    const float area = a.width * a.height;
    if (area <= 0) continue;
    for (std::size_t j = 0; j < i; ++j) {
      // A hidden label isn't drawn, so it can't hide others.
      if (hidden[j]) continue;
      const Rect& b = ranked[j];
      const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
      const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
      // Overlaps are not summed: two labels covering 15% each leave this one shown at 0.2. Without
      // the sign checks, two negative gaps would multiply to a positive area.
      if (w > 0 && h > 0 && w * h > maxCovered * area) {
        hidden[i] = true;
        break;
      }
    }
  }
  return hidden;
}

}  // namespace LabelCulling
