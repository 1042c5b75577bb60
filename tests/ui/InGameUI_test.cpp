// The HUD: its texts from the store, its reset for a new level, the perfect popups, the
// counting diamond label, and the tutorial hand's pulse.
#include "flow/FlowKit.h"

#include "persistence/PrefsWrapper.h"
#include "platform/services/Backends.h"
#include "platform/ui/UI.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"
#include "ui/UItutorHandTap.h"

#include <set>

using flowkit::FindAny;
using flowkit::Kit;

namespace {

std::string TextOf(const char* name) { return FindAny(name)->GetComponent<Text>()->text; }

class Hud : public ::testing::Test {
 protected:
  void Enter(int level, int diamonds = 0) {
    kit.Start();
    PrefsWrapper::SetLevel(level);
    PrefsWrapper::SetDiamonds(diamonds);
    kit.EnterMain();
    hud = &UIcontroller::Instance().InGameUI();
  }
  Kit kit;
  InGameUI* hud = nullptr;
};

TEST_F(Hud, TextsComeFromTheStore) {
  Enter(3, 12);
  EXPECT_EQ(TextOf("levelText"), "LEVEL 3");
  EXPECT_EQ(TextOf("nextlevelText"), "4");
  EXPECT_EQ(TextOf("diamondsText"), "12");
  EXPECT_EQ(hud->Progressbar().value, 0.0f);
}

TEST_F(Hud, ReloadRefreshesLevelsShowsJoystickAndKeepsDiamondLabel) {
  Enter(2, 5);
  // As after a death: joystick and hand hidden, progress moved, balance changed in the store.
  hud->SetActiveJoystick(false);
  hud->TutorHandTapSetActive(true);
  hud->Progressbar().value = 0.7f;
  PrefsWrapper::SetLevel(8);
  PrefsWrapper::SetDiamonds(9);
  hud->Reload();
  EXPECT_EQ(TextOf("levelText"), "LEVEL 8");
  EXPECT_EQ(TextOf("nextlevelText"), "9");
  EXPECT_EQ(hud->Progressbar().value, 0.0f);
  EXPECT_TRUE(hud->Joystick().gameObject.ActiveSelf());
  EXPECT_FALSE(FindAny("TutorHand")->ActiveSelf());
  EXPECT_EQ(TextOf("diamondsText"), "5");
  hud->UpdateDiamondsPrefsWrapper();
  EXPECT_EQ(TextOf("diamondsText"), "9");
}

TEST_F(Hud, OnePerfectPopupAtATime) {
  Enter(1);
  hud->CallPerfect();
  Ref<GameObject> first = hud->CurrentPerfect();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->transform.Parent(), &FindAny("PerfectRect")->transform);
  EXPECT_EQ(first->transform.LocalScale(), Vector3(1, 1, 1));
  kit.Frames(30);  // 0.5 s
  hud->CallPerfect();
  EXPECT_EQ(hud->CurrentPerfect(), first);
  EXPECT_EQ(FindAny("PerfectRect")->transform.ChildCount(), 1);
  kit.Frames(60);  // past 1.35 s: gone
  EXPECT_FALSE(first);
  EXPECT_FALSE(hud->CurrentPerfect());
  hud->CallPerfect();
  EXPECT_TRUE(hud->CurrentPerfect());
  EXPECT_EQ(FindAny("PerfectRect")->transform.ChildCount(), 1);
}

TEST_F(Hud, PerfectPopupsDrawFromEveryTemplate) {
  Enter(1);
  std::set<std::string> seen;
  for (int i = 0; i < 30; ++i) {
    hud->CallPerfect();
    seen.insert(hud->CurrentPerfect()->name);
    kit.Frames(85);
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(Hud, DiamondLabelCountsUpAndDown) {
  struct Case {
    int shown, stored;
  };
  Enter(1);
  for (Case c : {Case{12, 15}, Case{40, 31}}) {
    FindAny("diamondsText")->GetComponent<Text>()->text = std::to_string(c.shown);
    PrefsWrapper::SetDiamonds(c.stored);
    hud->UpdateDiamondsTween(0);
    std::set<std::string> values;
    for (int i = 0; i < 40; ++i) {
      kit.Frames(1);
      values.insert(TextOf("diamondsText"));
    }
    EXPECT_EQ(TextOf("diamondsText"), std::to_string(c.stored));
    EXPECT_GT(values.size(), 2u) << "intermediate values between " << c.shown << " and " << c.stored;
    for (const std::string& v : values) {
      const int n = std::stoi(v);
      EXPECT_GE(n, std::min(c.shown, c.stored));
      EXPECT_LE(n, std::max(c.shown, c.stored));
    }
  }
}

TEST_F(Hud, DiamondTweenRefusesALabelThatIsNotANumber) {
  Enter(1);
  FindAny("diamondsText")->GetComponent<Text>()->text = "lots";
  EXPECT_THROW(hud->UpdateDiamondsTween(0), DataError);
}

TEST_F(Hud, ProgressBarAnimatesOverOneSecond) {
  Enter(1);
  hud->SetProgressBarValue(0.8f);
  kit.Frames(30);
  EXPECT_GT(hud->Progressbar().value, 0.2f);
  EXPECT_LT(hud->Progressbar().value, 0.8f);
  kit.Frames(32);
  EXPECT_FLOAT_EQ(hud->Progressbar().value, 0.8f);
}

TEST_F(Hud, HiddenHandKeepsItsSizeAndPulsesFromThereWhenShownAgain) {
  Enter(1);
  GameObject& hand = *FindAny("TutorHand");
  const Vector3 rest = hand.transform.LocalScale();
  hud->TutorHandTapSetActive(true);
  kit.Frames(15);  // a quarter second into the swell
  const Vector3 mid = hand.transform.LocalScale();
  EXPECT_GT(mid.x, rest.x * 1.05f);
  hud->TutorHandTapSetActive(false);
  kit.Frames(30);
  EXPECT_EQ(hand.transform.LocalScale(), mid);
  hud->TutorHandTapSetActive(true);
  float largest = 0;
  for (int i = 0; i < 60; ++i) {
    kit.Frames(1);
    largest = std::max(largest, hand.transform.LocalScale().x);
  }
  EXPECT_NEAR(largest, rest.x * 1.35f, rest.x * 0.02f);
  EXPECT_EQ(hand.GetComponent<UItutorHandTap>()->StartScale(), rest);
}

}  // namespace

namespace {

TEST(HudWithoutPerfects, CallPerfectShowsNothing) {
  Kit kit;
  kit.EditMain([](nlohmann::json& objects) { (*flowkit::FindComponent(objects, "InGameUI"))["_perfects"] = nlohmann::json::array(); });
  kit.Start();
  kit.EnterMain();
  InGameUI& hud = UIcontroller::Instance().InGameUI();
  hud.CallPerfect();
  kit.Frames(1);
  EXPECT_FALSE(hud.CurrentPerfect());
  EXPECT_EQ(FindAny("PerfectRect")->transform.ChildCount(), 0);
}

}  // namespace

namespace {
// A store that works in memory but says, like a file store that cannot save, why not.
class StoreThatCannotSave : public PrefsBackend {
 public:
  std::optional<int> Get(std::string_view key) const override { return _memory->Get(key); }
  void Set(std::string_view key, int value) override { _memory->Set(key, value); }
  void Delete(std::string_view key) override { _memory->Delete(key); }
  std::string SaveProblem() const override { return problem; }
  std::string problem = "the save file cannot be read";

 private:
  std::unique_ptr<PrefsBackend> _memory = MakeMemoryPrefsBackend();
};
}  // namespace

TEST(HudSaveWarning, SaysWhenProgressIsNotSavedAndClearsWhenItIs) {
  Kit kit;
  kit.Start();
  auto store = std::make_unique<StoreThatCannotSave>();
  StoreThatCannotSave& cannot = *store;
  kit.engine->SetPrefsBackend(std::move(store));
  kit.EnterMain();
  EXPECT_EQ(TextOf("SaveWarning"), "Progress not saved: the save file cannot be read");

  cannot.problem = "";  // the next level starts with saves working again
  UIcontroller::Instance().InGameUI().Reload();
  EXPECT_EQ(TextOf("SaveWarning"), "");
}
