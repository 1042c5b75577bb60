// Which world labels to leave out so that overlapping digits never read as one false
// number ("2" half behind "4" reads "24"): where labels overlap, the one that matters more
// (the renderer ranks bigger values first, then nearer ones) is drawn and the others not.
// Plain rectangle maths, apart from the renderer so it can be tested.
#pragma once

#include "platform/ui/UI.h"

#include <vector>

namespace LabelCulling {
/// `ranked`: the labels' screen rectangles, the one that matters most first. Returns, per
/// rectangle, whether it is hidden: more than `maxCovered` of its area lies under a label
/// ranked before it that is itself shown.
std::vector<bool> Hidden(const std::vector<Rect>& ranked, float maxCovered = 0.2f);
}  // namespace LabelCulling
