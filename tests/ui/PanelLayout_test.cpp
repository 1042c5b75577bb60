// The main scene's panel layout on the window shapes players use: a closed panel must be
// wholly out of sight, an open one wholly on screen, and the dimming backdrop must cover
// the whole window, also where a wide window extends past the portrait canvas column.
#include "flow/FlowKit.h"

#include "platform/UI.h"

using flowkit::FindAny;
using flowkit::Kit;

namespace {

struct ScreenSize {
  float width, height;
};

const ScreenSize kScreens[] = {{540, 960}, {1080, 1920}, {1200, 900}, {1920, 1080}, {2560, 1080}, {720, 1600}};

// The pixel rectangle of a direct child of a screen canvas, at `anchored` instead of its
// own anchored position.
Rect PixelRect(const char* name, Vector2 anchored, ScreenSize screen, const char* canvasName = "UICanvas") {
  const Canvas& canvas = *FindAny(canvasName)->GetComponent<Canvas>();
  const RectTransform& rect = *FindAny(name)->GetComponent<RectTransform>();
  const Rect parent = UiLayout::CanvasRectFor(canvas.referenceResolution, screen.width, screen.height);
  const float scale = UiLayout::ScaleFor(canvas.referenceResolution, screen.width, screen.height);
  return UiLayout::ChildRect(parent, rect.anchorMin, rect.anchorMax, rect.pivot, anchored, rect.sizeDelta, scale);
}

bool OverlapsScreen(const Rect& r, ScreenSize s) {
  return r.x < s.width && r.x + r.width > 0 && r.y < s.height && r.y + r.height > 0;
}

class PanelLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    kit.Start();
    kit.EnterMain();
  }
  Kit kit;
};

TEST_F(PanelLayout, ClosedPanelsStayOutOfSightAndOpenOnesFitTheScreen) {
  for (const char* panel : {"WinMenu", "FailMenu", "PauseMenu"}) {
    const Vector2 rest = FindAny(panel)->GetComponent<RectTransform>()->anchoredPosition;
    for (ScreenSize screen : kScreens) {
      SCOPED_TRACE(std::string(panel) + " on " + std::to_string(int(screen.width)) + "x" +
                   std::to_string(int(screen.height)));
      EXPECT_FALSE(OverlapsScreen(PixelRect(panel, rest, screen), screen));
      const Rect open = PixelRect(panel, {0, 0}, screen);
      EXPECT_GE(open.x, 0);
      EXPECT_GE(open.y, 0);
      EXPECT_LE(open.x + open.width, screen.width);
      EXPECT_LE(open.y + open.height, screen.height);
    }
  }
}

TEST_F(PanelLayout, BackdropCoversTheWholeWindow) {
  const Vector2 own = FindAny("BackGround")->GetComponent<RectTransform>()->anchoredPosition;
  for (ScreenSize screen : kScreens) {
    SCOPED_TRACE(std::to_string(int(screen.width)) + "x" + std::to_string(int(screen.height)));
    const Rect r = PixelRect("BackGround", own, screen);
    EXPECT_LE(r.x, 0);
    EXPECT_LE(r.y, 0);
    EXPECT_GE(r.x + r.width, screen.width);
    EXPECT_GE(r.y + r.height, screen.height);
  }
}

TEST_F(PanelLayout, StartMenuWaterBandSpansTheWindow) {
  kit.engine->LoadSceneNow("StartMenuScene");
  kit.Frames(1);
  const Vector2 own = FindAny("Water")->GetComponent<RectTransform>()->anchoredPosition;
  for (ScreenSize screen : kScreens) {
    SCOPED_TRACE(std::to_string(int(screen.width)) + "x" + std::to_string(int(screen.height)));
    const Rect r = PixelRect("Water", own, screen, "StartMenuCanvas");
    EXPECT_LE(r.x, 0);
    EXPECT_GE(r.x + r.width, screen.width);
    EXPECT_GE(r.y + r.height, screen.height);  // down to the bottom edge
  }
}

}  // namespace
