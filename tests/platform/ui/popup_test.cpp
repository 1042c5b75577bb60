// The popup backdrop: one more per Open, just behind the panel, covering the canvas,
// fading in on scaled time, leaving with the panel when it slides away.
#include "UiFixture.h"

#include "platform/core/Time.h"

namespace {

// Opens and closes a popup and inspects the backdrop objects it leaves in the canvas. The
// backdrops are siblings of the panel, not children, so their order, visibility and removal have
// to be kept in step with it. Tests look them up afresh by name after each change and compare
// sibling index, colour and screen rectangle, running frames where a fade or a move needs time to
// show.
constexpr Rect kWholeCanvas{0, 0, 1080, 1920};

class PopupTest : public UiTest {
 protected:
  GameObject* canvas = nullptr;
  GameObject* panel = nullptr;
  Popup* popup = nullptr;
  // The HUD is sibling 0 and the panel 1, so the first backdrop should take index 1 and push the
  // panel to 2. The button's image gives the search by name something to skip.
  void SetUp() override {
    canvas = &MakeCanvas();
    MakeElement(*canvas, "Hud", {0, 0}, {1080, 1920});
    panel = &MakeElement(*canvas, "WinMenu", {0, 0}, {800, 1000});
    panel->AddComponent<Image>();
    MakeElement(*panel, "NextButton", {0, -300}, {400, 120}).AddComponent<Image>();
    popup = &panel->AddComponent<Popup>();
    popup->backgroundColor = Color{0.1f, 0.2f, 0.3f, 0.6f};
  }
  // The true argument takes in inactive objects, without which hidden backdrops would be missed.
  // The pointers are not owned and must not be used once the panel is destroyed.
  std::vector<GameObject*> Backdrops() const {
    std::vector<GameObject*> out;
    for (Image* image : canvas->GetComponentsInChildren<Image>(true))
      if (image->gameObject.name == "PopupBackground") out.push_back(&image->gameObject);
    return out;
  }
  static Image& ImageOf(GameObject* go) { return *go->GetComponent<Image>(); }
  static Rect RectOf(GameObject* go) { return UiLayout::ScreenRect(*go->GetComponent<RectTransform>()); }
};

TEST_F(PopupTest, OpenPutsABackdropJustBehindThePanelOverTheWholeCanvas) {
  popup->Open();
  auto backdrops = Backdrops();
  ASSERT_EQ(1u, backdrops.size());
  EXPECT_EQ(panel->transform.GetSiblingIndex() - 1, backdrops[0]->transform.GetSiblingIndex());
  EXPECT_EQ(1, backdrops[0]->transform.GetSiblingIndex());  // over the HUD, under the panel
  EXPECT_FLOAT_EQ(0, ImageOf(backdrops[0]).color.a);
  EXPECT_FLOAT_EQ(0.3f, ImageOf(backdrops[0]).color.b);
  EXPECT_EQ(kWholeCanvas, RectOf(backdrops[0]));
}

// The backdrop shares the container's offset and smaller size, so it has to undo both to reach the
// canvas edges.
TEST_F(PopupTest, BackdropCoversTheCanvasFromANestedOffsetContainer) {
  GameObject& container = MakeElement(*canvas, "Menus", {100, 50}, {900, 1200});
  panel->transform.SetParent(&container.transform, false);
  popup->Open();
  ASSERT_EQ(1u, Backdrops().size());
  EXPECT_EQ(kWholeCanvas, RectOf(Backdrops()[0]));
}

// At 60 frames a second, 12 frames fall inside the fade and 30 are past its end. With the time
// scale at 0 the same 30 frames leave alpha at 0.
TEST_F(PopupTest, BackdropFadesToTheColourAlphaOverScaledTime) {
  popup->Open();
  Image& image = ImageOf(Backdrops()[0]);
  engine.RunFrames(12);  // 0.2 s
  EXPECT_GT(image.color.a, 0.05f);
  EXPECT_LT(image.color.a, 0.6f);
  engine.RunFrames(18);  // 0.5 s in all
  EXPECT_NEAR(0.6f, image.color.a, 1e-4f);

  Time::SetTimeScale(0);
  popup->Open();
  Image& paused = ImageOf(Backdrops()[1]);  // the newer one, nearer the panel
  engine.RunFrames(30);
  EXPECT_FLOAT_EQ(0, paused.color.a);
  // The time scale is static, so it is put back rather than left stopped.
  Time::SetTimeScale(1);
}

TEST_F(PopupTest, EachOpenAddsOneAndCloseRemovesNoneButOnlyTheNewestShows) {
  popup->Open();
  popup->Close();
  popup->Open();
  popup->Open();
  engine.RunFrames(2);
  auto backdrops = Backdrops();
  ASSERT_EQ(3u, backdrops.size());
  // Depth-first order: the newest sits nearest the panel.
  EXPECT_FALSE(backdrops[0]->ActiveSelf());
  EXPECT_FALSE(backdrops[1]->ActiveSelf());
  EXPECT_TRUE(backdrops[2]->ActiveSelf());
}

TEST_F(PopupTest, BackdropLeavesWithThePanelWhenItSlidesAway) {
  // Opened while still at its closed place below the screen; the menu then moves it in.
  RectTransform& rect = *panel->GetComponent<RectTransform>();
  rect.anchoredPosition = {0, -2400};
  popup->Open();
  GameObject* backdrop = Backdrops()[0];
  // Read before any frame runs, so Open itself has to place the backdrop by the panel's offset.
  EXPECT_GE(RectOf(backdrop).y, 1920);
  rect.anchoredPosition = {0, 0};
  engine.RunFrames(1);
  EXPECT_EQ(kWholeCanvas, RectOf(backdrop));
  rect.anchoredPosition = {0, -2400};
  engine.RunFrames(1);
  EXPECT_GE(RectOf(backdrop).y, 1920);
}

// Showing the panel again must bring back only the newest backdrop, not both. Destroying it has to
// remove them too, since they are not its children.
TEST_F(PopupTest, BackdropsHideWithThePopupAndGoWithIt) {
  popup->Open();
  popup->Open();
  panel->SetActive(false);
  for (GameObject* b : Backdrops()) EXPECT_FALSE(b->ActiveSelf());
  panel->SetActive(true);
  ASSERT_EQ(2u, Backdrops().size());
  EXPECT_FALSE(Backdrops()[0]->ActiveSelf());
  EXPECT_TRUE(Backdrops()[1]->ActiveSelf());
  Destroy(*panel);
  engine.RunFrames(1);
  EXPECT_TRUE(Backdrops().empty());
}

}  // namespace
