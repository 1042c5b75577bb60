// Phones' screens: a notch, rounded corners and a home bar cover the edges (the safe-area
// insets), and the display's DPI tells how big a canvas unit really is. The HUD must keep
// out of the insets on every phone shape, the dimming backdrop must still cover the whole
// screen, and on a big screen of known DPI the buttons stop growing past a hand's size.
#include "flow/FlowKit.h"

#include "platform/ui/UI.h"

#include <algorithm>
#include <optional>
#include <sstream>

using flowkit::FindAny;
using flowkit::Kit;

namespace {

struct Phone {
  const char* name;
  int width, height;
  ScreenInsets insets;
  float dpi;
};

const Phone kPhones[] = {
    {"tall notch", 1080, 2400, {130, 0, 60, 0}, 400},
    {"notch and home bar", 1170, 2532, {141, 0, 102, 0}, 460},
    {"punch hole, no bar", 1440, 3200, {110, 0, 0, 0}, 515},
    {"tablet", 1536, 2048, {48, 0, 40, 0}, 264},
    {"phone on its side", 2400, 1080, {0, 130, 0, 130}, 400},
    {"plain", 1080, 1920, {0, 0, 0, 0}, 0},
};

std::string Describe(const Rect& r) {
  std::ostringstream os;
  os << "[" << r.x << "," << r.y << " " << r.width << "x" << r.height << "]";
  return os.str();
}

bool Inside(const Rect& inner, const Rect& outer) {
  const float slack = 0.5f;
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
         inner.x + inner.width <= outer.x + outer.width + slack && inner.y + inner.height <= outer.y + outer.height + slack;
}

// Everything a player sees or touches on the HUD: its images, texts, buttons and sliders.
std::vector<const RectTransform*> HudElements() {
  std::vector<const RectTransform*> out;
  std::vector<const Transform*> stack{&FindAny("InGameUI")->transform};
  while (!stack.empty()) {
    const Transform* t = stack.back();
    stack.pop_back();
    const GameObject& o = t->gameObject;
    if (!o.ActiveInHierarchy()) continue;
    if (const RectTransform* rt = o.GetComponent<RectTransform>();
        rt && (o.GetComponent<Image>() || o.GetComponent<Text>() || o.GetComponent<Button>() || o.GetComponent<Slider>()))
      out.push_back(rt);
    for (const Transform* c : t->Children()) stack.push_back(c);
  }
  return out;
}

class SafeArea : public ::testing::Test {
 protected:
  void SetUp() override {
    kit.Start();
    kit.EnterMain();
  }
  void Use(const Phone& phone) {
    kit.engine->SetScreenSize(phone.width, phone.height);
    kit.engine->SetSafeInsets(phone.insets);
    kit.engine->SetDpi(phone.dpi);
  }
  Kit kit;
};

TEST_F(SafeArea, TheHudKeepsOutOfTheInsetsOnEveryPhoneShape) {
  const Canvas& canvas = *FindAny("UICanvas")->GetComponent<Canvas>();
  std::optional<float> topMargin;  // canvas units from the safe area's top to the HUD
  for (const Phone& phone : kPhones) {
    SCOPED_TRACE(phone.name);
    Use(phone);
    const Rect safe = UiLayout::SafeScreenRect();
    EXPECT_EQ(safe.y, static_cast<float>(phone.insets.top));
    EXPECT_EQ(safe.height, static_cast<float>(phone.height - phone.insets.top - phone.insets.bottom));
    const std::vector<const RectTransform*> elements = HudElements();
    ASSERT_GT(elements.size(), 5u);
    float top = 1e9f;
    for (const RectTransform* rt : elements) {
      const Rect r = UiLayout::ScreenRect(*rt);
      top = std::min(top, r.y);
      EXPECT_TRUE(Inside(r, safe)) << rt->gameObject.name << " at " << Describe(r) << " leaves the safe area "
                                   << Describe(safe);
    }
    // The HUD's top row sits as far below the notch as it sits below the top of a plain
    // screen: the insets move it, they do not squeeze it against the edge.
    const float margin = (top - safe.y) / canvas.ScaleFactor();
    if (!topMargin) topMargin = margin;
    EXPECT_NEAR(margin, *topMargin, 0.5f);
  }
}

TEST_F(SafeArea, TheBackdropStillDimsTheWholeScreen) {
  for (const Phone& phone : kPhones) {
    SCOPED_TRACE(phone.name);
    Use(phone);
    FindAny("BackGround")->SetActive(true);
    const Rect backdrop = UiLayout::ScreenRect(*FindAny("BackGround")->GetComponent<RectTransform>());
    EXPECT_TRUE(Inside(UiLayout::FullScreenRect(), backdrop)) << Describe(backdrop);
  }
}

TEST_F(SafeArea, InsetsShrinkTheCanvasAndDpiCapsItsScaleOnBigScreens) {
  const Canvas& canvas = *FindAny("UICanvas")->GetComponent<Canvas>();
  struct Case {
    Phone phone;
    float expectedScale;
  };
  const Case cases[] = {
      // The safe area's height over the 1920-unit reference.
      {{"notch", 1080, 2400, {240, 0, 0, 0}, 0}, 2160.0f / 1920.0f},
      {{"phone dpi below the cap", 1080, 2400, {0, 0, 0, 0}, 400}, 2400.0f / 1920.0f},
      // 1920 px at 96 dpi would make a unit 0.26 mm: capped at 0.14 mm.
      {{"desktop monitor", 1080, 1920, {0, 0, 0, 0}, 96}, 96.0f / 25.4f * 0.14f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone.name);
    Use(c.phone);
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), c.expectedScale);
  }
  // Insets past the screen's size (a bad --insets) leave a pixel of safe area in their
  // proportion, never a canvas turned inside out.
  Use({"impossible", 1080, 1920, {1500, 0, 1500, 0}, 0});
  const Rect safe = UiLayout::SafeScreenRect();
  EXPECT_EQ(safe.y, 959.0f);
  EXPECT_EQ(safe.height, 1.0f);
  EXPECT_GT(canvas.ScaleFactor(), 0.0f);
}

}  // namespace
