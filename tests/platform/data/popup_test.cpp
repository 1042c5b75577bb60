// The popup backdrop: one more per Open, covering the canvas behind the panel's content,
// fading in on scaled time, leaving with the panel when it moves away.
#include "UiFixture.h"

#include "platform/Time.h"

namespace {

class PopupTest : public UiTest {
 protected:
  GameObject* panel = nullptr;
  Popup* popup = nullptr;
  void SetUp() override {
    GameObject& canvas = MakeCanvas();
    panel = &MakeElement(canvas, "WinMenu", {0, 0}, {800, 1000});
    MakeElement(*panel, "NextButton", {0, -300}, {400, 120}).AddComponent<Image>();
    popup = &panel->AddComponent<Popup>();
    popup->backgroundColor = Color{0.1f, 0.2f, 0.3f, 0.6f};
  }
  std::vector<Image*> Backdrops() const {
    std::vector<Image*> out;
    for (Transform* child : panel->transform.Children())
      if (child->gameObject.name == "PopupBackground") out.push_back(child->gameObject.GetComponent<Image>());
    return out;
  }
};

TEST_F(PopupTest, OpenAddsABackdropBehindThePanelContentOverTheCanvas) {
  popup->Open();
  auto backdrops = Backdrops();
  ASSERT_EQ(1u, backdrops.size());
  Image& image = *backdrops[0];
  EXPECT_EQ(0, image.transform.GetSiblingIndex());  // drawn before the panel's content
  EXPECT_FLOAT_EQ(0, image.color.a);
  EXPECT_FLOAT_EQ(0.3f, image.color.b);
  EXPECT_EQ((Rect{0, 0, 1080, 1920}), UiLayout::ScreenRect(*image.GetComponent<RectTransform>()));
}

TEST_F(PopupTest, BackdropFadesToTheColourAlphaOverScaledTime) {
  popup->Open();
  Image& image = *Backdrops()[0];
  engine.RunFrames(12);  // 0.2 s
  EXPECT_GT(image.color.a, 0.05f);
  EXPECT_LT(image.color.a, 0.6f);
  engine.RunFrames(18);  // 0.5 s in all
  EXPECT_NEAR(0.6f, image.color.a, 1e-4f);

  Time::SetTimeScale(0);
  popup->Open();
  Image& paused = *Backdrops()[0];
  engine.RunFrames(30);
  EXPECT_FLOAT_EQ(0, paused.color.a);
  Time::SetTimeScale(1);
}

TEST_F(PopupTest, EachOpenAddsOneAndCloseRemovesNone) {
  popup->Open();
  popup->Close();
  popup->Open();
  engine.RunFrames(2);
  EXPECT_EQ(2u, Backdrops().size());
}

TEST_F(PopupTest, BackdropLeavesWithThePanelWhenItSlidesAway) {
  // Opened while still at its closed place below the screen; the menu then moves it in.
  RectTransform& rect = *panel->GetComponent<RectTransform>();
  rect.anchoredPosition = {0, -2400};
  popup->Open();
  RectTransform& backdrop = *Backdrops()[0]->GetComponent<RectTransform>();
  rect.anchoredPosition = {0, 0};
  EXPECT_EQ((Rect{0, 0, 1080, 1920}), UiLayout::ScreenRect(backdrop));
  rect.anchoredPosition = {0, -2400};
  EXPECT_GE(UiLayout::ScreenRect(backdrop).y, 1920);
}

}  // namespace
