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

}  // namespace
