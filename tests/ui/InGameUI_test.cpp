// The HUD: its texts from the store, its reset for a new level, the perfect popups, the
// counting diamond label, and the tutorial hand's pulse.
#include "flow/FlowKit.h"

#include "finish/Finish.h"
#include "snake/Snake.h"
#include "snake/SnakePartEntity.h"
#include "ui/HeadMarker.h"
#include "ui/LevelHelpers.h"

#include "persistence/PrefsWrapper.h"
#include "platform/services/Backends.h"
#include "platform/render/Render.h"
#include "platform/ui/UI.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"
#include "ui/UItutorHandTap.h"

#include <filesystem>
#include <set>

using flowkit::FindAny;
using flowkit::Kit;

namespace {

// Exercises the HUD of the real main scene and reads the outcome back from named scene objects.
// The Hud fixture fills the store first and enters the scene afterwards, since the HUD takes its
// opening texts from there; a test then calls the HUD and steps time in frames, 60 to the second.
// The later tests build their own Kit, because they must change the scene files, the screen size
// or the prefs backend before the main scene starts. One test runs no game at all and compares
// scene files as JSON.
std::string TextOf(const char* name) { return FindAny(name)->GetComponent<Text>()->text; }

class Hud : public ::testing::Test {
 protected:
  // Not a SetUp, because each test picks its own starting balance and level. Both must be in the
  // store before EnterMain: the texts are expected to be right straight afterwards, with no
  // further call.
  void Enter(int level, int diamonds = 0) {
    kit.Start();
    PrefsWrapper::SetLevel(level);
    PrefsWrapper::SetDiamonds(diamonds);
    kit.EnterMain();
    hud = &UIcontroller::Instance().InGameUI();
  }
  Kit kit;
  // Borrowed from the UI controller and null until Enter has run, so a test calls Enter before it
  // touches the HUD.
  InGameUI* hud = nullptr;
};

TEST_F(Hud, TextsComeFromTheStore) {
  Enter(3, 12);
  EXPECT_EQ(TextOf("levelText"), "LEVEL 3");
  // The badge names the level after the stored one: 3 + 1 = 4.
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
  // This 9 is level 8 plus one; that the new balance is 9 as well is a coincidence.
  EXPECT_EQ(TextOf("nextlevelText"), "9");
  EXPECT_EQ(hud->Progressbar().value, 0.0f);
  EXPECT_TRUE(hud->Joystick().gameObject.ActiveSelf());
  EXPECT_FALSE(FindAny("TutorHand")->ActiveSelf());
  // The store already holds 9, but Reload leaves the diamond label at 5. Only the explicit update
  // on the next line copies the balance over.
  EXPECT_EQ(TextOf("diamondsText"), "5");
  hud->UpdateDiamondsPrefsWrapper();
  EXPECT_EQ(TextOf("diamondsText"), "9");
}

TEST_F(Hud, OnePerfectPopupAtATime) {
  Enter(1);
  hud->CallPerfect();
  // The Ref turns empty once its object is destroyed, so the checks below can tell "the popup is
  // gone" from "the HUD has let go of it".
  Ref<GameObject> first = hud->CurrentPerfect();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->transform.Parent(), &FindAny("PerfectRect")->transform);
  EXPECT_EQ(first->transform.LocalScale(), Vector3(1, 1, 1));
  kit.Frames(30);  // 0.5 s
  // The call at 0.5 s must be ignored, not queued or restarted. A restart would keep a popup alive
  // until 0.5 + 1.35 = 1.85 s, and the check at frame 90 (1.5 s) would fail.
  hud->CallPerfect();
  EXPECT_EQ(hud->CurrentPerfect(), first);
  EXPECT_EQ(FindAny("PerfectRect")->transform.ChildCount(), 1);
  kit.Frames(60);  // past 1.35 s: gone
  EXPECT_FALSE(first);
  EXPECT_FALSE(hud->CurrentPerfect());
  hud->CallPerfect();
  EXPECT_TRUE(hud->CurrentPerfect());
  // One child again, not two: the expired popup has left the rect and did not just drop out of the
  // HUD's handle.
  EXPECT_EQ(FindAny("PerfectRect")->transform.ChildCount(), 1);
}

TEST_F(Hud, PerfectPopupsDrawFromEveryTemplate) {
  Enter(1);
  std::set<std::string> seen;
  // The template is drawn by chance, hence many rounds. With three equally likely, independent
  // picks, the odds that 30 rounds miss one are about 3 × (2/3)^30, roughly 1 in 60,000.
  for (int i = 0; i < 30; ++i) {
    hud->CallPerfect();
    seen.insert(hud->CurrentPerfect()->name);
    // 85 frames are about 1.42 s, just past the popup's 1.35 s. With a shorter wait the next
    // CallPerfect would be ignored and the same name counted again.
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
    // The count starts from the number in the label, not from a remembered balance, so the start
    // goes into the text and the target into the store.
    FindAny("diamondsText")->GetComponent<Text>()->text = std::to_string(c.shown);
    PrefsWrapper::SetDiamonds(c.stored);
    hud->UpdateDiamondsTween(0);
    std::set<std::string> values;
    // Sampling after every single frame catches the values on the way; a look at the end alone
    // could not tell a count from a jump.
    for (int i = 0; i < 40; ++i) {
      kit.Frames(1);
      values.insert(TextOf("diamondsText"));
    }
    EXPECT_EQ(TextOf("diamondsText"), std::to_string(c.stored));
    // A label that jumped would yield at most two values, the old and the new, so a third proves
    // that it counted.
    EXPECT_GT(values.size(), 2u) << "intermediate values between " << c.shown << " and " << c.stored;
    for (const std::string& v : values) {
      const int n = std::stoi(v);
      // No overshoot in either direction: from 40 down to 31, each sampled number has to lie
      // within 31 to 40.
      EXPECT_GE(n, std::min(c.shown, c.stored));
      EXPECT_LE(n, std::max(c.shown, c.stored));
    }
  }
}

TEST_F(Hud, DiamondTweenRefusesALabelThatIsNotANumber) {
  Enter(1);
  FindAny("diamondsText")->GetComponent<Text>()->text = "lots";
  // The label is parsed as the tween's start value, so "lots" fails in the call itself, before any
  // frame has run.
  EXPECT_THROW(hud->UpdateDiamondsTween(0), DataError);
}

TEST_F(Hud, ProgressBarAnimatesOverOneSecond) {
  Enter(1);
  hud->SetProgressBarValue(0.8f);
  kit.Frames(30);
  // At 0.5 s the bar must be under way but not there yet. The wide range leaves the easing curve
  // free.
  EXPECT_GT(hud->Progressbar().value, 0.2f);
  EXPECT_LT(hud->Progressbar().value, 0.8f);
  // 62 frames in all, about 1.03 s: just past the end of the one-second animation.
  kit.Frames(32);
  EXPECT_FLOAT_EQ(hud->Progressbar().value, 0.8f);
}

TEST_F(Hud, HiddenHandKeepsItsSizeAndPulsesFromThereWhenShownAgain) {
  Enter(1);
  GameObject& hand = *FindAny("TutorHand");
  // Taken before the hand is first shown, so it is the size without any pulse in it.
  const Vector3 rest = hand.transform.LocalScale();
  hud->TutorHandTapSetActive(true);
  kit.Frames(15);  // a quarter second into the swell
  const Vector3 mid = hand.transform.LocalScale();
  EXPECT_GT(mid.x, rest.x * 1.05f);
  hud->TutorHandTapSetActive(false);
  kit.Frames(30);
  // Hiding freezes the scale in mid-swell instead of resetting it, which sets up the case below:
  // the pulse restarts while the hand is already enlarged.
  EXPECT_EQ(hand.transform.LocalScale(), mid);
  hud->TutorHandTapSetActive(true);
  float largest = 0;
  for (int i = 0; i < 60; ++i) {
    kit.Frames(1);
    largest = std::max(largest, hand.transform.LocalScale().x);
  }
  // The peak is measured from the resting size, not from the size at which the hand was hidden.
  // Starting from mid, more than 1.05 × rest, it would reach at least 1.35 × 1.05 = 1.42 × rest,
  // well outside the 2 % tolerance.
  EXPECT_NEAR(largest, rest.x * 1.35f, rest.x * 0.02f);
  EXPECT_EQ(hand.GetComponent<UItutorHandTap>()->StartScale(), rest);
}

TEST(HudAtTheFinish, TheTapHandStandsBesideTheHeadsDigitAndTheCrownIsPutAway) {
  // Level 1's own finish, the snake put into its trigger: on every screen shape the hand
  // (at its largest pulse) keeps clear of the digit the shots spend and stays on screen,
  // and the crown that marked the head in the food stage is hidden.
  struct Screen {
    int w, h;
  };
  for (Screen screen : {Screen{1080, 1920}, Screen{1080, 2400}, Screen{1536, 2048}, Screen{540, 960}}) {
    SCOPED_TRACE(std::to_string(screen.w) + "x" + std::to_string(screen.h));
    Kit kit;
    // Replaces the kit's Level1 with the shipped one, before Start, so that the real finish layout
    // is measured.
    kit.WriteScene("Level1", flowkit::ReadJson(flowkit::SourceAssets() / "scenes" / "Level1.json"));
    kit.Start();
    kit.engine->SetScreenSize(screen.w, screen.h);
    PrefsWrapper::SetLevel(1);
    kit.EnterMain(10);
    HeadMarker* marker = FindObjectOfType<HeadMarker>();
    ASSERT_NE(marker, nullptr);
    ASSERT_TRUE(marker->Crown() && marker->Crown()->ActiveSelf()) << "the crown marks the head in the food stage";
    Snake* snake = FindObjectOfType<Snake>();
    Finish* finish = FindObjectOfType<Finish>();
    ASSERT_TRUE(snake && finish);
    // Putting the snake on the finish's position triggers the arrival without playing the level.
    snake->transform.SetPosition(finish->transform.Position());
    kit.Frames(90);  // the arrival, the camera's glide, the robbers out
    GameObject& hand = *FindAny("TutorHand");
    ASSERT_TRUE(hand.ActiveSelf());
    EXPECT_FALSE(marker->Crown() && marker->Crown()->ActiveSelf());

    const Text* digit = snake->GetMainPart().gameObject.GetComponentInChildren<Text>();
    ASSERT_NE(digit, nullptr);
    bool inFront = false;
    // The digit belongs to the 3D world and the hand to the canvas, so the digit is projected to
    // pixels before the two can be compared.
    const Vector2 at = OffscreenPointer::ToScreen(*Camera::Main(), digit->transform.Position(),
                                                  static_cast<float>(screen.w), static_cast<float>(screen.h), inFront);
    ASSERT_TRUE(inFront);
    const Rect rest = UiLayout::ScreenRect(*hand.GetComponent<RectTransform>());
    // Half of the growth goes to each side: a hand 200 px wide gains 35 px left and right, 270 px
    // in all.
    const float grow = rest.width * 0.35f / 2;  // the pulse swells it by 35 %
    const Rect largest{rest.x - grow, rest.y - grow, rest.width + 2 * grow, rest.height + 2 * grow};
    // Scales with the screen height: 60 px at 1920, 75 px at 2400, 30 px at 960.
    const float clear = screen.h * 60.0f / 1920;  // about half the digit's height, in pixels
    // Too close means that the digit's point falls inside the hand's rectangle widened by the
    // clearance on all four sides. Being clear on one axis is enough, so the hand may stand level
    // with the digit.
    EXPECT_FALSE(at.x > largest.x - clear && at.x < largest.x + largest.width + clear && at.y > largest.y - clear &&
                 at.y < largest.y + largest.height + clear)
        << "digit at " << at.x << "," << at.y << "; hand " << largest.x << "," << largest.y << " " << largest.width
        << "x" << largest.height;
    EXPECT_GE(largest.x, 0);
    EXPECT_GE(largest.y, 0);
    EXPECT_LE(largest.x + largest.width, screen.w);
    EXPECT_LE(largest.y + largest.height, screen.h);
  }
}

TEST(TestBeds, CarryTheMainScenesHudAndServices) {
  // A bed scene that brings its own HUD is played and looked at as the game: a copy that
  // lags behind Main's shows the player an older HUD. Only the level groups and the load
  // switch are the bed's own.
  auto objectNamed = [](const nlohmann::json& scene, const std::string& name) -> const nlohmann::json* {
    // The result points into the scene passed in, so that JSON must outlive it; null when no
    // object has the name.
    for (const auto& o : scene["objects"])
      if (o.value("name", "") == name) return &o;
    return nullptr;
  };
  auto componentTypes = [](const nlohmann::json& o) {
    std::vector<std::string> types;
    for (const auto& c : o["components"]) types.push_back(c.value("type", ""));
    return types;
  };
  const auto scenes = flowkit::SourceAssets() / "scenes";
  const nlohmann::json main = flowkit::ReadJson(scenes / "Main.json");
  const nlohmann::json* mainHud = objectNamed(main, "UICanvas");
  const nlohmann::json* mainServices = objectNamed(main, "GameServices");
  ASSERT_TRUE(mainHud && mainServices);
  int beds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scenes)) {
    if (entry.path().stem() == "Main") continue;
    const nlohmann::json scene = flowkit::ReadJson(entry.path());
    const nlohmann::json* hud = objectNamed(scene, "UICanvas");
    // A scene without its own UICanvas is not a bed and has nothing to compare.
    if (!hud) continue;
    ++beds;
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_TRUE(*hud == *mainHud) << "its UICanvas differs from Main's (python3 tools/sync_beds.py copies it)";
    const nlohmann::json* services = objectNamed(scene, "GameServices");
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(componentTypes(*services), componentTypes(*mainServices));
    // Bounded by both lists, because a mismatch in the types above is reported without ending the
    // test and the index must not run past the shorter list.
    for (std::size_t i = 0; i < (*services)["components"].size() && i < (*mainServices)["components"].size(); ++i) {
      const auto& mine = (*services)["components"][i];
      if (mine.value("type", "") == "LevelSystem" || mine.value("type", "") == "RSceneManager") continue;
      EXPECT_TRUE(mine == (*mainServices)["components"][i]) << mine.value("type", "") << " differs from Main's";
    }
  }
  // Without a minimum, a wrong folder or a renamed canvas would leave the loop with nothing to
  // check and the test would pass.
  EXPECT_GE(beds, 2);  // ShootoutBed and RoadBed at least
}

}  // namespace

namespace {

TEST(HudWithoutPerfects, CallPerfectShowsNothing) {
  Kit kit;
  // Empties the template list in the scene before it is loaded, so CallPerfect has nothing to draw
  // from and must return without a popup.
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
  // Public so that the test can change the answer while the engine owns the store.
  std::string problem = "the save file cannot be read";

 private:
  std::unique_ptr<PrefsBackend> _memory = MakeMemoryPrefsBackend();
};
}  // namespace

TEST(HudSaveWarning, SaysWhenProgressIsNotSavedAndClearsWhenItIs) {
  Kit kit;
  kit.Start();
  auto store = std::make_unique<StoreThatCannotSave>();
  // Kept because the unique_ptr is moved away on the next line; the reference is good for as long
  // as the engine holds this store.
  StoreThatCannotSave& cannot = *store;
  kit.engine->SetPrefsBackend(std::move(store));
  kit.EnterMain();
  EXPECT_EQ(TextOf("SaveWarning"), "Progress not saved: the save file cannot be read");

  cannot.problem = "";  // the next level starts with saves working again
  // Reload asks the store again, so the warning follows its present answer and not the one from
  // the scene's start.
  UIcontroller::Instance().InGameUI().Reload();
  EXPECT_EQ(TextOf("SaveWarning"), "");
}
