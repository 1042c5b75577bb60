// Labels that overlap: the one ranked first is drawn, one mostly under it is left out, one
// that only touches it is kept, and one that lies only under a left-out label is drawn.
#include "platform/sdl/LabelCulling.h"

#include <gtest/gtest.h>

namespace {

TEST(LabelCulling, OnlyLabelsMostlyUnderAShownOneGo) {
  const std::vector<Rect> ranked = {
      {100, 100, 60, 40},  // the head: always drawn
      {120, 105, 60, 40},  // 58 % under the head
      {100, 138, 60, 40},  // touches the head by a 2 px strip
      {162, 110, 20, 30},  // 90 % under the second label, clear of the head
      {400, 400, 60, 40},  // far away
      {0, 0, 0, 0},        // behind the eye: nothing to hide
  };
  EXPECT_EQ(LabelCulling::Hidden(ranked), (std::vector<bool>{false, true, false, false, false, false}));
  // With more allowed under a shown label the second stays, and then hides the fourth.
  EXPECT_EQ(LabelCulling::Hidden(ranked, 0.6f), (std::vector<bool>{false, false, false, true, false, false}));
}

TEST(LabelCulling, NumbersSideBySideOnOneLineTooCloseToReadApartLeaveOneOut) {
  // Labels 40 px high: a gap under 14 px (0.35 of the height) reads as one number.
  struct Case {
    const char* name;
    Rect second;
    bool hidden;
  };
  const Rect first{100, 100, 60, 40};
  for (const Case& c : std::vector<Case>{
           {"touching on the right", {160, 100, 60, 40}, true},
           {"13 px to the left", {27, 104, 60, 40}, true},
           {"15 px to the right", {175, 100, 60, 40}, false},
           {"a little lower, still on one line", {165, 118, 60, 40}, true},
           {"half a line lower", {165, 121, 60, 40}, false},
           {"just below it", {100, 141, 60, 40}, false},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LabelCulling::Hidden({first, c.second}, 0.2f, LabelCulling::kSideGap), (std::vector<bool>{false, c.hidden}));
    EXPECT_EQ(LabelCulling::Hidden({first, c.second}), (std::vector<bool>{false, false})) << "without a side gap";
  }
}

}  // namespace
