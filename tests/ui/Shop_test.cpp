// The start menu's shop: looks bought with diamonds, a look the balance cannot pay for not
// pressable, the choice and the looks owned kept in prefs.json at once under their own
// keys (a damaged value costs only its own key), and the chosen look worn in every level.
#include "flow/FlowKit.h"

#include "TestEngine.h"
#include "app/LevelRun.h"
#include "bot/Autopilot.h"
#include "persistence/PrefsWrapper.h"
#include "platform/render/Render.h"
#include "platform/ui/UI.h"
#include "snake/Snake.h"
#include "snake/SnakePartEntity.h"
#include "ui/HeadMarker.h"
#include "ui/LookWearer.h"
#include "ui/Shop.h"
#include "ui/SnakeLooks.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

using flowkit::FindAny;
using flowkit::Kit;

namespace {

namespace fs = std::filesystem;

// The owned value is a bit mask with bit n standing for look n, so 1 is Classic alone and 5 is
// Classic with look 2. Each case stores a state, presses one look and compares the returned flag,
// the balance, the mask and the chosen look.
TEST(SnakeLooks, BuyingPaysOnceWearingIsFreeAndTheBalanceMustCover) {
  struct Case {
    const char* what;
    int balance, owned, chosen, press;
    bool done;
    int balanceAfter, ownedAfter, chosenAfter;
  };
  // The cases pin the prices: look 1 takes 30 down to 5, so it costs 25, and its bit turns mask 1
  // into 3. Look 2 costs 40, so a balance of 40 ends at 0 while 39 is refused with nothing
  // changed. An owned look is worn even at a balance of 0.
  const Case cases[] = {
      {"buys with enough", 30, 1, 0, 1, true, 5, 3, 1},
      {"buys with exactly enough", 40, 1, 0, 2, true, 0, 5, 2},
      {"cannot pay", 39, 1, 0, 2, false, 39, 1, 0},
      {"wears an owned one free", 0, 5, 0, 2, true, 0, 5, 2},
      {"wears Classic again", 7, 5, 2, 0, true, 7, 5, 0},
      {"no such look", 999, 1, 0, 7, false, 999, 1, 0},
      {"no such look below", 999, 1, 0, -1, false, 999, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new kit for every case, so no balance or mask carries over from the case before.
    Kit kit;
    kit.Start();
    PrefsWrapper::SetDiamonds(c.balance);
    PrefsWrapper::SetLooksOwned(c.owned);
    PrefsWrapper::SetLookChosen(c.chosen);
    EXPECT_EQ(SnakeLooks::BuyOrChoose(c.press), c.done);
    EXPECT_EQ(PrefsWrapper::Diamonds(), c.balanceAfter);
    EXPECT_EQ(PrefsWrapper::LooksOwned(), c.ownedAfter);
    // Read through SnakeLooks and not straight from the prefs, so the ownership check on the
    // stored choice is exercised too.
    EXPECT_EQ(SnakeLooks::Chosen(), c.chosenAfter);
  }
  EXPECT_GE(SnakeLooks::All().size(), 6u + 1u) << "six looks besides the game's own";
}

// The choice and the mask are stored apart and can disagree. Mask 1 lacks bit 3, so stored choice
// 3 falls back to 0. 99 lies far beyond the bits of an int mask and must give 0 as well.
TEST(SnakeLooks, AStoredChoiceOfALookNotOwnedWearsClassic) {
  Kit kit;
  kit.Start();
  PrefsWrapper::SetLooksOwned(1);
  PrefsWrapper::SetLookChosen(3);
  EXPECT_EQ(SnakeLooks::Chosen(), 0);
  PrefsWrapper::SetLookChosen(99);
  EXPECT_EQ(SnakeLooks::Chosen(), 0);
}

// Looks the object up again on each call, so it returns the text as it stands now. The object must
// exist and carry a Text, since both results are dereferenced directly.
std::string TextOf(const std::string& name) { return FindAny(name)->GetComponent<Text>()->text; }

TEST(ShopPanel, RowsSayWhatAPressDoesAndALookTooDearCannotBePressed) {
  Kit kit;
  kit.Start();
  // 45 lies between the prices of row 2 (40) and row 3 (60), so the same panel shows one look that
  // can be bought and one that cannot. It is stored before the menu scene loads.
  PrefsWrapper::SetDiamonds(45);
  kit.engine->LoadSceneNow("StartMenuScene");
  kit.Frames(1);
  FindAny("ShopButton")->GetComponent<Button>()->Click();
  kit.Frames(1);
  ASSERT_TRUE(FindObjectOfType<Shop>()->IsOpened());
  // Position tells open from closed here: the open panel sits at the origin of its anchor, and the
  // last check of this test wants it anywhere else.
  EXPECT_EQ(FindAny("ShopPanel")->GetComponent<RectTransform>()->anchoredPosition, Vector2(0, 0));
  EXPECT_EQ(TextOf("shopBalanceText"), "45");
  EXPECT_EQ(TextOf("shopRow0ActionLabel"), "WORN");
  EXPECT_EQ(TextOf("shopRow2Name"), "Ruby");
  EXPECT_EQ(TextOf("shopRow2Price"), "40");
  EXPECT_EQ(TextOf("shopRow2ActionLabel"), "BUY");
  EXPECT_TRUE(FindAny("shopRow2Action")->GetComponent<Button>()->interactable);
  EXPECT_FALSE(FindAny("shopRow3Action")->GetComponent<Button>()->interactable) << "60 is more than 45";
  // Click is called from code, without a pointer, so this shows that a button that is not
  // interactable ignores that route as well.
  FindAny("shopRow3Action")->GetComponent<Button>()->Click();
  EXPECT_EQ(PrefsWrapper::Diamonds(), 45) << "nothing bought";

  // No frame runs between this click and the checks, so the click itself must pay (45 - 40 = 5),
  // put the look on and refresh the other rows: row 0 goes from WORN to WEAR, and row 1 at 25
  // becomes too dear.
  FindAny("shopRow2Action")->GetComponent<Button>()->Click();
  EXPECT_EQ(PrefsWrapper::Diamonds(), 5);
  EXPECT_EQ(TextOf("shopBalanceText"), "5");
  EXPECT_EQ(TextOf("shopRow2ActionLabel"), "WORN");
  EXPECT_EQ(TextOf("shopRow2Price"), "");
  EXPECT_EQ(TextOf("shopRow0ActionLabel"), "WEAR");
  EXPECT_FALSE(FindAny("shopRow1Action")->GetComponent<Button>()->interactable) << "25 is more than 5 now";
  FindAny("shopClose")->GetComponent<Button>()->Click();
  kit.Frames(1);
  EXPECT_EQ(TextOf("menuDiamondText"), "5");
  EXPECT_NE(FindAny("ShopPanel")->GetComponent<RectTransform>()->anchoredPosition, Vector2(0, 0));
}

// Runs the engine on a real data folder instead of in-memory services, so a test can plant a
// prefs.json, read back what was written and start again on the same file.
class ShopFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running side by side out of each other's
    // folder. Ids get reused, so anything left under that name is removed first.
    folder = fs::temp_directory_path() / ("tally-shop-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    // The engine goes before its folder, so nothing of it is still alive to use the files while
    // they are deleted.
    engine.reset();
    fs::remove_all(folder);
  }
  // Also serves as a restart: a second call builds a new engine that knows only what the folder
  // holds.
  void Start() {
    // Without this the assignment below would build the new engine while the old one still lived,
    // and two would share the folder for a moment.
    engine.reset();
    EngineConfig config = StrictEngineConfig(1);
    config.strict = false;  // a damaged value is logged, which strict runs would count as a fault
    config.inMemoryServices = false;
    config.dataFolder = folder;
    engine = std::make_unique<Engine>(config);
  }
  // Parses the file afresh on each call and throws if it is absent or not valid JSON, which fails
  // the test.
  nlohmann::json OnDisk() { return nlohmann::json::parse(std::ifstream(folder / "prefs.json")); }
  fs::path folder;
  std::unique_ptr<Engine> engine;
};

TEST_F(ShopFile, ABuyIsOnDiskAtOnceAndADamagedLookKeyCostsOnlyItself) {
  // The temporary stream closes at the end of this statement, so the whole text is in the file
  // before Start reads it.
  std::ofstream(folder / "prefs.json") << R"({"Level": 3, "Diamond": 50, "LooksOwned": "lots", "LookChosen": 2})";
  Start();
  EXPECT_EQ(PrefsWrapper::Level(), 3);
  EXPECT_EQ(PrefsWrapper::Diamonds(), 50);
  EXPECT_EQ(PrefsWrapper::LooksOwned(), 1) << "a damaged value counts as absent";
  EXPECT_EQ(SnakeLooks::Chosen(), 0) << "look 2 is not owned after all";
  // 50 diamonds less 25 leaves 25, and the fallback mask 1 gains bit 1 to become 3. The damaged
  // text is thereby replaced on disk by a proper number, and Level stays as it was.
  ASSERT_TRUE(SnakeLooks::BuyOrChoose(1));
  const nlohmann::json disk = OnDisk();  // no run end, no flush: the buy is there already
  EXPECT_EQ(disk["Diamond"], 25);
  EXPECT_EQ(disk["LooksOwned"], 3);
  EXPECT_EQ(disk["LookChosen"], 1);
  EXPECT_EQ(disk["Level"], 3);
  Start();
  EXPECT_EQ(SnakeLooks::Chosen(), 1);
  EXPECT_TRUE(SnakeLooks::Owned(1));
}

// The look is worn in every level: every wallet of the snake in its colour, the head's
// decoration its mesh and material, growth and merges included.
TEST(LookWorn, EveryWalletAndTheHeadsDecorationWearTheChosenLook) {
  for (int level : {1, 4}) {
    SCOPED_TRACE(level);
    Engine engine(StrictEngineConfig(1));
    engine.SetScreenSize(1080, 1920);
    // Classic and look 2 give mask 5. The choice only counts for an owned look, so both values are
    // set, and before the level is entered.
    PrefsWrapper::SetLooksOwned(1 | (1 << 2));
    PrefsWrapper::SetLookChosen(2);
    levelrun::Enter(engine, "Level" + std::to_string(level), level);
    Autopilot bot(2);
    // Eight seconds of play at 60 frames a second, steered by the bot, so the snake has time to
    // pick up parts that were not there at the start.
    for (long long f = 0; f < 60 * 8; ++f) engine.Frame(1.0f / 60.0f, bot.Next(f, FrameInput{}));
    Snake& snake = *FindObjectOfType<Snake>();
    // With the head alone the loop below would say nothing about parts added later, so the test
    // stops here if no tail has grown.
    ASSERT_GE(snake.SnakeParts().size(), 2u) << "the snake has grown a tail to dress";
    for (const Ref<SnakePartEntity>& part : snake.SnakeParts())
      EXPECT_EQ(part->gameObject.GetComponent<MeshRenderer>()->materials[0], "LookRuby");
    GameObject* crown = FindObjectOfType<HeadMarker>()->Crown().Get();
    // Stops the test before the pointer is used if the head has no decoration.
    ASSERT_NE(crown, nullptr);
    EXPECT_EQ(crown->GetComponent<MeshFilter>()->mesh, "diamond");
    EXPECT_EQ(crown->GetComponent<MeshRenderer>()->materials[0], "DecoIce");
  }
}

}  // namespace
