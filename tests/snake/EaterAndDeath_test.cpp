// The head's mouth: which contacts count as food, when food kills, and the death sequence.
#include "snake/SnakeTestBed.h"

#include "snake/OulineRechecker.h"
#include "util/GameEvents.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using testbed::Bed;

// Starting state for a bed: the level number and the digit the head carries into it.
Bed::Options Level(int level, int head) {
  Bed::Options o;
  o.level = level;
  o.carriedDigit = head;
  return o;
}

TEST(SnakeMoneyEater, OnlyWalletsOnTheFoodLayerAreTaken) {
  Bed bed(Level(1, 8));
  // Held through a Ref so the test can ask later whether the object still exists; the Ref turns
  // false once the wallet is eaten.
  Ref<GameObject> stranger(bed.FeedHead(2).gameObject);
  stranger->SetLayer("Default");
  // On the food layer a 16 would kill a head of 8, so the missing death event below shows that the
  // layer decides before the digits are compared.
  Ref<GameObject> food(bed.Food(16, bed.root->transform.Position(), "Default").gameObject);
  bed.Seconds(1.0f);
  EXPECT_TRUE(stranger);
  EXPECT_TRUE(food);
  EXPECT_EQ(bed.Digits(), (std::vector<int>{8}));
  EXPECT_EQ(bed.CountDesignEvents("DeathByBiggerWallet"), 0);
}

TEST(SnakeMoneyEater, FoodOfTheHeadsDigitIsEatenWithALightPulse) {
  Bed bed(Level(1, 8));
  Ref<GameObject> food(bed.FeedHead(8).gameObject);
  // Two steps are enough for the wallet to vanish and the pulse to fire; the head's change to 8 +
  // 8 = 16 is only checked after a further second.
  bed.Step(2);
  EXPECT_FALSE(food);
  EXPECT_EQ(bed.haptics->light, 1);
  bed.Seconds(1.0f);
  EXPECT_EQ(bed.Digits(), (std::vector<int>{16}));
}

TEST(Death, ABiggerWalletKillsAndFailsTheLevelOneSecondLater) {
  Bed bed(Level(3, 8));
  bed.Touch();
  bed.Stick({1, 0});
  bed.Step(5);
  // Drops what was logged during the run-up, so the log line checked below must come from the
  // death itself.
  Debug::ClearCapture();
  Ref<GameObject> killer(bed.Food(16, bed.root->transform.Position() + bed.root->transform.Forward() * 0.2f).gameObject);
  bed.Step();  // contact
  ASSERT_EQ(bed.CountDesignEvents("DeathByBiggerWallet"), 1);
  // Dereferencing the search result is sound only because the assertion above has established that
  // one such event exists.
  const auto& death = *std::find_if(bed.analytics->events.begin(), bed.analytics->events.end(),
                                    [](const auto& e) { return e.name == "DeathByBiggerWallet"; });
  EXPECT_FLOAT_EQ(death.value, 3.0f);  // the stored level number
  EXPECT_TRUE(killer);                 // the deadly wallet stays
  EXPECT_EQ(bed.haptics->heavy, 1);
  EXPECT_TRUE(bed.Logged("1 onDeathCalled"));
  auto* vfx = FindObjectOfType<ParticleSystem>();
  ASSERT_NE(vfx, nullptr);
  EXPECT_EQ(vfx->transform.Parent(), nullptr);  // left behind where the snake died
  EXPECT_TRUE(vfx->IsPlaying());
  EXPECT_FALSE(bed.Head().gameObject.ActiveSelf());
  // The death on level 3 leaves 2 in the prefs, one less than the number sent with the event. The
  // default of -1 tells a missing entry from a stored one.
  EXPECT_EQ(Prefs::GetInt("LastLevelDigit", -1), 2);
  EXPECT_FALSE(bed.joystick->gameObject.ActiveSelf());
  EXPECT_FALSE(bed.tutorHand->ActiveSelf());
  // The movement component is checked one step after the contact, and the resting position is
  // taken only then, as the baseline for the snake staying put.
  bed.Step();
  EXPECT_EQ(bed.root->GetComponent<HeadSnakeMovement>(), nullptr);
  const Vector3 stopped = bed.root->transform.Position();
  // This wait and the next one bracket the one-second delay: no failure after about 0.9 s, exactly
  // one after about 1.1 s.
  bed.Seconds(0.9f);
  EXPECT_EQ(bed.CountDesignEvents("LevelFailed"), 0);
  EXPECT_FALSE(bed.monitor->IsGameEnded());
  bed.Seconds(0.2f);
  EXPECT_EQ(bed.CountDesignEvents("LevelFailed"), 1);
  EXPECT_TRUE(bed.monitor->IsGameEnded());
  EXPECT_TRUE(Math::ApproximatelyEqual(bed.root->transform.Position(), stopped));
  // The death event comes first, the failure second.
  std::vector<std::string> order;
  for (const auto& e : bed.analytics->events) order.push_back(e.name);
  // The whole list is compared, so an extra event of another name would fail the test too.
  EXPECT_EQ(order, (std::vector<std::string>{"DeathByBiggerWallet", "LevelFailed"}));
}

// The fail panel names the killer from this event: the wallet's digit and the head's.
TEST(Death, ABiggerWalletTellsWhatKilledTheHead) {
  // Static because this test does not remove its listener: the lambda needs no capture, and the
  // vector still exists if the event is raised after the test returns.
  static std::vector<std::pair<int, int>> heard;
  heard.clear();
  GameEvent<game_events::KilledBy>::Listen([](const game_events::KilledBy& k) { heard.emplace_back(k.wallet, k.head); });
  Bed bed(Level(2, 8));
  bed.Touch();
  bed.Stick({1, 0});
  bed.Step(5);
  bed.Food(16, bed.root->transform.Position() + bed.root->transform.Forward() * 0.2f);
  bed.Step();
  EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{16, 8}}));
  heard.clear();
}

TEST(Death, AMergeInFlightDoesNotBringTheHiddenChainBack) {
  Bed bed(Level(1, 8));
  bed.FeedHead(4);
  bed.Seconds(1.0f);  // [4, 8]
  bed.FeedHead(4);
  bed.Seconds(0.3f);  // the 4 became an 8 and is about to merge with the head
  // A 64 outweighs the head whether it is still 8 or the merge has already made it 16, so the
  // death does not depend on exact timing.
  bed.FeedHead(64);   // and now the snake dies
  bed.Seconds(1.5f);
  // Looks at every wallet in the scene and not just the chain, so a part that a late merge step
  // put back on the snake's layer is found as well.
  for (SnakePartEntity* wallet : FindObjectsOfType<SnakePartEntity>())
    EXPECT_NE(wallet->gameObject.LayerName(), "Snake") << wallet->gameObject.name << " is visible after the death";
  EXPECT_EQ(bed.CountDesignEvents("LevelFailed"), 1);
}

TEST(Death, TheFailureWaitsAsLongAsTheCallerAsks) {
  for (float wait : {1.0f, 2.5f}) {
    Bed bed(Level(1, 2));
    // Calls the failure directly, without a deadly wallet. Two different waits, each checked 0.1 s
    // before and after its end, show that the delay follows the argument.
    bed.root->GetComponent<Death>()->DeathFail(wait);
    bed.Seconds(wait - 0.1f);
    EXPECT_EQ(bed.CountDesignEvents("LevelFailed"), 0) << wait;
    bed.Seconds(0.2f);
    EXPECT_EQ(bed.CountDesignEvents("LevelFailed"), 1) << wait;
  }
}

TEST(Death, TwoDeadlyWalletsSendTwoEventsButFailOnce) {
  Bed bed(Level(2, 2));
  bed.FeedHead(4);
  bed.FeedHead(8);
  // Long enough for a failure timer started by either wallet to run out, so a second LevelFailed
  // would be counted.
  bed.Seconds(1.5f);
  EXPECT_EQ(bed.CountDesignEvents("DeathByBiggerWallet"), 2);
  EXPECT_EQ(bed.CountDesignEvents("LevelFailed"), 1);
}

TEST(SnakeMoneyEater, DebugFoodSkipsTheComparison) {
  struct Case {
    int testDigit;
    // The digits in the order Bed::Digits gives them, head last: {2, 8} is a head of 8 with a 2
    // behind it.
    std::vector<int> chain;
  };
  // A 16 against a head of 8 finds no part to follow: the wave runs, nothing is added.
  const Case cases[] = {{2, {2, 8}}, {8, {16}}, {16, {8}}};
  for (const Case& c : cases) {
    Bed bed(Level(1, 8));
    // Laid far below the snake, out of the mouth's reach, so it can only act through the debug
    // field set on the next line.
    SnakePartEntity& sample = bed.Food(c.testDigit, {0, -20, 0});
    testbed::SetRef(*bed.root->GetComponent<SnakeMoneyEater>(), "_foodForTestOnly", sample);
    FrameInput y;
    y.keysDown.set(static_cast<int>(Key::Y));
    // The key is down for this single step; the seconds that follow run without it, so the food is
    // given once.
    bed.Step(1, y);
    bed.Seconds(1.5f);
    EXPECT_EQ(bed.Digits(), c.chain) << "test food " << c.testDigit;
    EXPECT_EQ(bed.CountDesignEvents("DeathByBiggerWallet"), 0);
    // All three states must have ended, also for the 16 that adds nothing; one left set would mean
    // the snake is stuck in an unfinished action.
    EXPECT_FALSE(bed.snake->IsAppending() || bed.snake->IsEating() || bed.snake->IsCombining());
  }
}

TEST(OulineRechecker, OnlyWalletsWorthMoreThanTheNewHeadAreOutlined) {
  Bed bed(Level(1, 8));
  Outline* o8 = bed.Food(8, {5, 0, 5}).gameObject.GetComponent<Outline>();
  Outline* o16 = bed.Food(16, {-5, 0, 5}).gameObject.GetComponent<Outline>();
  Outline* o32 = bed.Food(32, {5, 0, -5}).gameObject.GetComponent<Outline>();
  ASSERT_TRUE(o8 && o16 && o32);
  // Switched on by hand, so the check after the growth has a mark to take away and not just one to
  // leave off.
  o8->SetEnabled(true);
  bed.FeedHead(8);
  bed.Seconds(1.0f);
  // With the head at 16 the comparison is strict: 8 and 16 lose the outline, only 32 shows it.
  ASSERT_EQ(bed.Head().PartDigit(), 16);
  EXPECT_FALSE(o8->Enabled());
  EXPECT_FALSE(o16->Enabled());
  EXPECT_TRUE(o32->Enabled());
  EXPECT_FALSE(bed.Head().gameObject.GetComponent<Outline>()->Enabled());
}

TEST(OulineRechecker, FoodKeepsItsTemplatesMarkUntilTheHeadGrowsButChainPartsNeverShowIt) {
  Bed bed(Level(1, 16));
  // Laid after the head's growth to the carried digit: the templates' own state shows.
  Outline* lying8 = bed.Food(8, {5, 0, 5}).gameObject.GetComponent<Outline>();
  Outline* lying32 = bed.Food(32, {-5, 0, 5}).gameObject.GetComponent<Outline>();
  Outline* lying2 = bed.Food(2, {5, 0, -5}).gameObject.GetComponent<Outline>();
  // The 8 is worth less than the head of 16 and still shows its mark, so laying food does not by
  // itself run the comparison.
  EXPECT_TRUE(lying8->Enabled());
  EXPECT_TRUE(lying32->Enabled());
  EXPECT_FALSE(lying2->Enabled());
  // A 4 joins, a second 4 merges with it into an 8: neither is marked as a danger.
  bed.FeedHead(4);
  bed.Seconds(1.0f);
  bed.FeedHead(4);
  bed.Seconds(1.5f);
  // The two 4s became an 8 behind the head, which stayed at 16; that is why the food on the ground
  // keeps its marks below.
  ASSERT_EQ(bed.Digits(), (std::vector<int>{8, 16}));
  for (const Ref<SnakePartEntity>& part : bed.snake->SnakeParts())
    EXPECT_FALSE(part->gameObject.GetComponent<Outline>()->Enabled()) << "part " << part->PartDigit();
  EXPECT_TRUE(lying8->Enabled()) << "the head has not grown since the 8 was laid";
}

TEST(OulineRechecker, OneRecheckerPerHeadHowEverOftenItChecksAndItFollowsTheHeadsDigit) {
  Bed bed(Level(1, 8));
  Outline* o16 = bed.Food(16, {-5, 0, 5}).gameObject.GetComponent<Outline>();
  ASSERT_TRUE(o16);
  SnakePartEntity& head = bed.Head();
  // If each call added a component, the count below would be about 200 instead of 1.
  for (int i = 0; i < 200; ++i) head.RecheckOutlines();
  EXPECT_EQ(head.gameObject.GetComponents<OulineRechecker>().size(), 1u);
  EXPECT_EQ(FindObjectsOfType<OulineRechecker>().size(), 1u);
  EXPECT_TRUE(o16->Enabled());
  // Up to 16 and back to 8: the one rechecker has to use the head's digit at the time of each
  // call, not the one it started with.
  head.ChangeDigit(16);
  head.RecheckOutlines();
  EXPECT_FALSE(o16->Enabled()) << "a 16 no longer outweighs a head of 16";
  head.ChangeDigit(8);
  head.RecheckOutlines();
  EXPECT_TRUE(o16->Enabled());
  EXPECT_EQ(head.gameObject.GetComponents<OulineRechecker>().size(), 1u);
  // A growth hands the check to the new head; the old head's rechecker goes with its object.
  bed.FeedHead(8);
  bed.Seconds(1.0f);
  ASSERT_EQ(bed.Head().PartDigit(), 16);
  EXPECT_FALSE(o16->Enabled());
  // Searches the whole scene, so a rechecker left behind on the old head's object would be counted
  // too.
  EXPECT_EQ(FindObjectsOfType<OulineRechecker>().size(), 1u);
}

TEST(SnakeActionsVisualizer, EffectsTakeTheirScaleFromThePart) {
  Bed bed(Level(1, 2));
  SnakePartEntity& head = bed.Head();
  // A scale other than 1 makes the dependence visible: the expected 1.5 and 0.8 are 0.75 and 0.4
  // times this 2.
  head.transform.SetLocalScale({2, 2, 2});
  auto& visual = *bed.root->GetComponent<SnakeActionsVisualizer>();
  const std::size_t before = FindObjectsOfType<ParticleSystem>().size();
  visual.ApplyVfxOnGrowUp(head);
  visual.ApplyVfxOnAppendPart(head);
  auto effects = FindObjectsOfType<ParticleSystem>();
  ASSERT_EQ(effects.size(), before + 2);
  // Indexing from the earlier count relies on new effects being listed after the old ones, in the
  // order of the two calls above.
  EXPECT_NEAR(effects[before]->transform.LocalScale().x, 1.5f, 1e-5f);
  EXPECT_NEAR(effects[before + 1]->transform.LocalScale().x, 0.8f, 1e-5f);
  EXPECT_TRUE(effects[before]->IsPlaying());
  bed.Seconds(2.1f);
  // Both effects must have removed themselves by now, bringing the count back to where it started.
  EXPECT_EQ(FindObjectsOfType<ParticleSystem>().size(), before);
}

}  // namespace
