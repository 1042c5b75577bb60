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
/// ranked before it that is itself shown; or, with `sideGap` above 0, the two stand side
/// by side on one line (each over at least half the other's height) less than `sideGap`
/// times the lower one's height apart, where two numbers read as one ("16" "16" as "1616").
std::vector<bool> Hidden(const std::vector<Rect>& ranked, float maxCovered = 0.2f, float sideGap = 0);
/// The side gap the renderer keeps between numbers on one line: a third of their height,
/// about three times the gap between two digits of one number.
inline constexpr float kSideGap = 0.35f;
}  // namespace LabelCulling
