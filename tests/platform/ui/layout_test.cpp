// Canvas layout maths: anchors, pivot, stretching, reference scaling, the canvas
// rectangle on portrait, half-size and wide screens, and world-space canvases.
#include "UiFixture.h"
#include "platform/ui/UI.h"

#include <gtest/gtest.h>

namespace {

// Checks the layout functions against rectangles worked out by hand, then lays out real objects
// under a world-space canvas. Offsets go in as canvas units with y up, while screen rectangles
// come out in pixels with y down, so an expected top is found by working up from the parent's
// bottom edge. ScaleFor gives the pixels per unit and CanvasRectFor the root rectangle, and
// ChildRect needs both to place an element.
void ExpectRect(const Rect& expected, const Rect& actual) {
  EXPECT_FLOAT_EQ(expected.x, actual.x);
  EXPECT_FLOAT_EQ(expected.y, actual.y);
  EXPECT_FLOAT_EQ(expected.width, actual.width);
  EXPECT_FLOAT_EQ(expected.height, actual.height);
}

struct ChildCase {
  const char* what;
  Rect parent;
  Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  float scale;
  Rect expected;  // pixels, top left, y down
};

// sizeDelta is added to the span between the anchors, and only offsets and sizeDelta are scaled.
// In the last row the width is 400 + 0 and the height 0 + 40 * 2 = 80; x is 100 + 200 + 30 * 2 -
// 200 = 160, and the bottom 500 - 10 * 2 = 480 puts the top at 400.
const ChildCase kChildCases[] = {
    {"centred box", {0, 0, 1080, 1920}, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 100}, 1,
     {490, 910, 100, 100}},
    {"bottom-left corner, y up offset", {0, 0, 1080, 1920}, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, 1,
     {10, 1850, 100, 50}},
    {"top-right corner, inward offset", {0, 0, 1080, 1920}, {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {200, 100}, 1,
     {870, 20, 200, 100}},
    {"stretched with margins", {0, 0, 1080, 1920}, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-40, -60}, 1,
     {20, 30, 1040, 1860}},
    {"top bar stretched across", {0, 0, 1080, 1920}, {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 200}, 1,
     {0, 0, 1080, 200}},
    {"top-left pivot at the centre", {0, 0, 1080, 1920}, {.5f, .5f}, {.5f, .5f}, {0, 1}, {0, 0}, {100, 100}, 1,
     {540, 960, 100, 100}},
    {"half scale", {0, 0, 540, 960}, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, 0.5f, {5, 925, 50, 25}},
    {"inside an offset parent", {100, 200, 400, 300}, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, 1,
     {100, 200, 400, 300}},
    {"stretch shifted by the pivot's offset", {100, 200, 400, 300}, {0, 0}, {1, 0}, {.5f, 0}, {30, 10}, {0, 40}, 2,
     {160, 400, 400, 80}},
};

TEST(CanvasLayout, ChildRectPlacesByAnchorsPivotAndOffset) {
  for (const ChildCase& c : kChildCases) {
    SCOPED_TRACE(c.what);
    ExpectRect(c.expected,
               UiLayout::ChildRect(c.parent, c.anchorMin, c.anchorMax, c.pivot, c.anchoredPosition, c.sizeDelta, c.scale));
  }
}

struct ScreenCase {
  const char* what;
  float width, height;
  float scale;
  Rect canvas;
};

// The scale is the screen height over 1920. On the wide window 1080 / 1920 = 0.5625, so the column
// is 1080 * 0.5625 = 607.5 wide and starts at (1920 - 607.5) / 2 = 656.25. On the taller phone the
// column would be 1350 wide, so it is cut to the screen's 1080.
const ScreenCase kScreens[] = {
    {"reference screen", 1080, 1920, 1, {0, 0, 1080, 1920}},
    {"half-size window", 540, 960, 0.5f, {0, 0, 540, 960}},
    {"taller phone: height matched, full width", 1080, 2400, 1.25f, {0, 0, 1080, 2400}},
    {"wide desktop window: height matched, centred column", 1920, 1080, 0.5625f, {656.25f, 0, 607.5f, 1080}},
};

TEST(CanvasLayout, ReferenceScalingMatchesHeightAndCentresOnWideScreens) {
  for (const ScreenCase& c : kScreens) {
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(c.scale, UiLayout::ScaleFor({1080, 1920}, c.width, c.height));
    ExpectRect(c.canvas, UiLayout::CanvasRectFor({1080, 1920}, c.width, c.height));
  }
}

TEST(CanvasLayout, CentredPanelStaysCentredOnAWideScreen) {
  Rect canvas = UiLayout::CanvasRectFor({1080, 1920}, 1920, 1080);
  float scale = UiLayout::ScaleFor({1080, 1920}, 1920, 1080);
  Rect panel = UiLayout::ChildRect(canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {1080, 1920}, scale);
  ExpectRect(canvas, panel);
  EXPECT_FLOAT_EQ(960, panel.x + panel.width / 2);
}

// The far edges count as inside: 10 + 100 = 110 and 20 + 50 = 70.
TEST(CanvasLayout, RectContainsItsEdgesButNotBeyond) {
  Rect r{10, 20, 100, 50};
  EXPECT_TRUE(r.Contains({10, 20}));
  EXPECT_TRUE(r.Contains({110, 70}));
  EXPECT_FALSE(r.Contains({110.5f, 40}));
  EXPECT_FALSE(r.Contains({50, 19.5f}));
}

}  // namespace

namespace {

TEST_F(UiTest, WorldSpaceCanvasLaysOutInCanvasUnits) {
  GameObject& canvas = MakeCanvas();
  canvas.GetComponent<Canvas>()->worldSpace = true;
  // In world space the canvas takes its size from its own RectTransform and not from the screen,
  // at scale 1. The stretched child loses 20 and 10 units in all, half on each side.
  canvas.AddComponent<RectTransform>().sizeDelta = {200, 100};
  GameObject& label = MakeStretched(canvas, "Digit");
  label.GetComponent<RectTransform>()->sizeDelta = {-20, -10};
  EXPECT_FLOAT_EQ(1, canvas.GetComponent<Canvas>()->ScaleFactor());
  EXPECT_EQ((Rect{10, 5, 180, 90}), UiLayout::ScreenRect(*label.GetComponent<RectTransform>()));
}

}  // namespace
