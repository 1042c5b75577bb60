// The main scene's panel layout on the window shapes players use: a closed panel must be
// wholly out of sight, an open one wholly on screen, and the dimming backdrop must cover
// the whole window, also where a wide window extends past the portrait canvas column.
#include "flow/FlowKit.h"

#include "platform/ui/UI.h"

using flowkit::FindAny;
using flowkit::Kit;

namespace {

// Checks by arithmetic that panels, backdrop and HUD rows land where they should on many window
// shapes. PixelRect takes the anchors, pivot and size from the loaded scene and works out the
// pixel rectangle for any window size and position, so most tests neither resize the engine's
// screen nor open a panel. It holds only for direct children of a canvas; the last test looks at
// controls within a panel and therefore sets the real screen size and asks for their laid-out
// rectangles. Pixel y grows downwards.
struct ScreenSize {
  float width, height;
};

// Portrait and landscape are mixed on purpose: on a wide window a panel parked beside the portrait
// column could come into view.
const ScreenSize kScreens[] = {{540, 960}, {1080, 1920}, {1200, 900}, {1920, 1080}, {2560, 1080}, {720, 1600}};

// The pixel rectangle of a direct child of a screen canvas, at `anchored` instead of its
// own anchored position.
Rect PixelRect(const char* name, Vector2 anchored, ScreenSize screen, const char* canvasName = "UICanvas") {
  const Canvas& canvas = *FindAny(canvasName)->GetComponent<Canvas>();
  const RectTransform& rect = *FindAny(name)->GetComponent<RectTransform>();
  // Parent rectangle and scale both derive from the canvas's reference resolution and the given
  // size, so they must be computed for the same screen.
  const Rect parent = UiLayout::CanvasRectFor(canvas.referenceResolution, screen.width, screen.height);
  const float scale = UiLayout::ScaleFor(canvas.referenceResolution, screen.width, screen.height);
  return UiLayout::ChildRect(parent, rect.anchorMin, rect.anchorMax, rect.pivot, anchored, rect.sizeDelta, scale);
}

bool OverlapsScreen(const Rect& r, ScreenSize s) {
  // Strict comparisons: a panel that only touches the edge is out of sight. One starting at x =
  // 1080 on a 1080 px wide window does not overlap it.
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
      // Tested with the position the scene was loaded with, which is where a closed panel waits.
      EXPECT_FALSE(OverlapsScreen(PixelRect(panel, rest, screen), screen));
      // (0, 0) is the open position, so this is where the panel would be without opening it.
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
    // The reverse of the panel check: the backdrop has to reach or pass each of the four edges.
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
    // The top edge is left unchecked, since a band covers only the lower part; sides and bottom
    // must leave no gap.
    EXPECT_LE(r.x, 0);
    EXPECT_GE(r.x + r.width, screen.width);
    EXPECT_GE(r.y + r.height, screen.height);  // down to the bottom edge
  }
}

}  // namespace

namespace {

TEST_F(PanelLayout, HudTopRowsNeitherOverlapNorLeaveTallPhoneScreens) {
  // The order counts: the exemption below expects Progressbar before NextLevelBadge and would miss
  // the pair the other way round.
  const char* const top[] = {"DiamondCounter", "LevelPill", "restartButton", "pauseButton",
                             "prevLevelButton", "nextLevelButton", "Progressbar", "NextLevelBadge"};
  // Portrait screens from a 4:3 tablet to a 20:9 phone.
  const ScreenSize portrait[] = {{540, 960}, {1080, 1920}, {720, 1600}, {1080, 2400}, {1536, 2048}};
  for (ScreenSize screen : portrait) {
    std::vector<std::pair<const char*, Rect>> rects;
    for (const char* name : top)
      rects.emplace_back(name, PixelRect(name, FindAny(name)->GetComponent<RectTransform>()->anchoredPosition, screen));
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const Rect& a = rects[i].second;
      SCOPED_TRACE(std::string(rects[i].first) + " on " + std::to_string(int(screen.width)) + "x" +
                   std::to_string(int(screen.height)));
      EXPECT_GE(a.x, 0);
      EXPECT_LE(a.x + a.width, screen.width);
      // Starting at i + 1 visits each pair once: 8 elements make 28 pairs, of which 27 are tested
      // after the exemption.
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        const Rect& b = rects[j].second;
        const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
        // The badge sits at the bar's end by design; everything else keeps apart.
        if (std::string(rects[i].first) == "Progressbar" && std::string(rects[j].first) == "NextLevelBadge") continue;
        EXPECT_FALSE(overlap) << "overlaps " << rects[j].first;
      }
    }
  }
}

}  // namespace

namespace {

bool Overlap(const Rect& a, const Rect& b) {
  // Rectangles that only share an edge do not overlap: one from 0 to 100 and one starting at 100
  // fail the strict test.
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Phones from 9:21 to a 4:3 tablet and a 16:9 desktop window.
const ScreenSize kAspects[] = {{1080, 2520}, {1080, 2400}, {540, 960}, {1080, 1920}, {1536, 2048}, {1920, 1080}};

TEST_F(PanelLayout, PanelsAndTheTitleKeepAMarginFromTheEdgesOnEveryAspect) {
  for (ScreenSize screen : kAspects) {
    // Three per cent of the shorter side, so the margin does not grow with a tall screen: 32.4 px
    // on both 1080x1920 and 1080x2520, about 46 px on 1536x2048.
    const float margin = 0.03f * std::min(screen.width, screen.height);
    for (const char* panel : {"WinMenu", "FailMenu", "PauseMenu"}) {
      SCOPED_TRACE(std::string(panel) + " on " + std::to_string(int(screen.width)) + "x" +
                   std::to_string(int(screen.height)));
      const Rect open = PixelRect(panel, {0, 0}, screen);
      EXPECT_GE(open.x, margin);
      EXPECT_LE(open.x + open.width, screen.width - margin);
      EXPECT_GE(open.y, margin);
      EXPECT_LE(open.y + open.height, screen.height - margin);
    }
  }
  // The title belongs to the start scene and its own canvas, so that scene is loaded only after
  // the main scene's panels have been measured.
  kit.engine->LoadSceneNow("StartMenuScene");
  kit.Frames(1);
  for (ScreenSize screen : kAspects) {
    SCOPED_TRACE("title on " + std::to_string(int(screen.width)) + "x" + std::to_string(int(screen.height)));
    const float margin = 0.03f * std::min(screen.width, screen.height);
    const Rect title = PixelRect("TitleCard", FindAny("TitleCard")->GetComponent<RectTransform>()->anchoredPosition,
                                 screen, "StartMenuCanvas");
    // Only the left and right margins are required of the title; its height on the screen is left
    // open.
    EXPECT_GE(title.x, margin);
    EXPECT_LE(title.x + title.width, screen.width - margin);
  }
}

TEST_F(PanelLayout, ThePausePanelsControlsSitInsideItApartFromEachOther) {
  RectTransform& panel = *FindAny("PauseMenu")->GetComponent<RectTransform>();
  const Vector2 rest = panel.anchoredPosition;
  // Moved into the open position by hand, which avoids the slide and the stopped clock that come
  // with really pausing. The resting position goes back in at the end.
  panel.anchoredPosition = {0, 0};
  const char* const controls[] = {"pauseLevelCaption", "pauseLevelText", "soundButton", "hapticsButton", "resumeButton",
                                  "mainMenuButton"};
  for (ScreenSize screen : kAspects) {
    // ScreenRect works from the engine's current screen size, so this has to come before both the
    // panel and its controls are measured.
    kit.engine->SetScreenSize(static_cast<int>(screen.width), static_cast<int>(screen.height));
    const Rect outer = UiLayout::ScreenRect(panel);
    std::vector<Rect> rects;
    for (const char* name : controls) {
      SCOPED_TRACE(std::string(name) + " on " + std::to_string(int(screen.width)) + "x" +
                   std::to_string(int(screen.height)));
      const Rect r = UiLayout::ScreenRect(*FindAny(name)->GetComponent<RectTransform>());
      EXPECT_GE(r.x, outer.x);
      EXPECT_LE(r.x + r.width, outer.x + outer.width);
      EXPECT_GE(r.y, outer.y);
      EXPECT_LE(r.y + r.height, outer.y + outer.height);
      // Holds only the controls already measured on this screen, in list order, so rects[j]
      // belongs to controls[j] and each of the 15 pairs is compared once.
      for (std::size_t j = 0; j < rects.size(); ++j) EXPECT_FALSE(Overlap(r, rects[j])) << "overlaps " << controls[j];
      rects.push_back(r);
    }
  }
  panel.anchoredPosition = rest;
}

}  // namespace
