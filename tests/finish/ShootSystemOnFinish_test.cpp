// The snake's gun: arming, the shot pause, what a shot costs and deals, the target it
// picks, and the win after the last robber.
#include "FinishBed.h"

#include <gtest/gtest.h>

namespace {

using namespace finishbed;

// Bed steps are 0.02 s and a tap takes one of them, so the times here are frame counts: taps
// before the finish, during the wait and up to 0.10 s after arming must all leave the digit at 64.
TEST(ShootSystemOnFinish, TapsFireNothingBeforeArmingNorInTheFirstTenthOfASecond) {
  FinishBed bed(Level(1, 64));
  bed.Tap();  // before the finish
  bed.DriveIntoFinish();
  bed.Step();
  bed.Step(10);
  bed.Tap();  // waiting for the robbers
  // The ten steps, the tap's own frame and these 33 make 44 frames, 0.88 s after arrival; the next
  // step reaches 0.90 s, when the gun is armed.
  bed.Step(33);
  ASSERT_FALSE(bed.shooter->Interactable());
  bed.Step(1);
  ASSERT_TRUE(bed.shooter->Interactable()) << "armed in this frame";
  // The fifth tap lands right on 0.10 s and must still fire nothing.
  for (int frame = 0; frame < 5; ++frame) bed.Tap();  // 0.02 .. 0.10 s after arming
  EXPECT_TRUE(bed.Coins().empty());
  EXPECT_EQ(bed.Head().PartDigit(), 64);
  bed.Step(1);
  bed.Tap();  // 0.14 s
  EXPECT_EQ(bed.Coins().size(), 1u);
  EXPECT_EQ(bed.Head().PartDigit(), 63);
}

// Calls the engine with 0.05 s frames instead of bed steps, so a handful of frames spans the pause
// between shots.
TEST(ShootSystemOnFinish, AfterAShotTapsWaitForTheTenthOfASecondAndAreNotRemembered) {
  FinishBed bed(Level(1, 64));
  bed.ArriveAndArm();
  bed.Seconds(0.2f);
  bed.Tap();
  ASSERT_EQ(bed.Coins().size(), 1u);
  // 0.05 s later: nothing, and nothing later on its account.
  FrameInput tap;
  tap.pointerWentDown = tap.pointerHeld = true;
  bed.engine->Frame(0.05f, tap);
  // These two empty frames reach 0.15 s after the shot, past the pause. A tap remembered from 0.05
  // s would fire here and make a second coin.
  bed.engine->Frame(0.05f, FrameInput{});
  bed.engine->Frame(0.05f, FrameInput{});
  EXPECT_EQ(bed.Coins().size(), 1u);
  EXPECT_EQ(bed.Head().PartDigit(), 63);
  // 0.2 s after the shot: fires.
  bed.engine->Frame(0.05f, tap);
  // The first coin is still in flight: it covers about 11 units at 20 per second, roughly 0.55 s,
  // so both coins are counted at 0.2 s.
  EXPECT_EQ(bed.Coins().size(), 2u);
  EXPECT_EQ(bed.Head().PartDigit(), 62);
}

TEST(ShootSystemOnFinish, AHeadOf8PaysThreeCoinsOf2ThenTheFourthAt5FellsTheRobber) {
  FinishBed bed(Level(1, 8));
  bed.ArriveAndArm();
  Robber& robber = *bed.Robbers().at(0);
  // Turns false once the Robber component is destroyed. The plain reference above must not be read
  // after that, so each use below comes after a check of this one.
  Ref<Robber> alive(&robber);
  bed.Seconds(0.2f);
  struct Shot {
    int digitBefore;
    float damage;
    float hpAfter;
  };
  // Three coins of 2 take 10 hit points to 8, 6 and 4. At digit 5 the damage jumps to 99999, and 4
  // - 99999 = -99995; that value only marks the killing shot, as there is no Robber left to read
  // it from.
  const Shot shots[] = {{8, 2, 8}, {7, 2, 6}, {6, 2, 4}, {5, 99999, -99995}};
  for (const Shot& s : shots) {
    ASSERT_TRUE(alive);
    ASSERT_EQ(bed.Head().PartDigit(), s.digitBefore);
    const float hpBefore = robber.Hp();
    bed.Tap();
    ASSERT_EQ(bed.Coins().size(), 1u) << "digit " << s.digitBefore;
    EXPECT_EQ(bed.Coins()[0]->Damage(), s.damage) << "digit " << s.digitBefore;
    EXPECT_EQ(bed.Head().PartDigit(), s.digitBefore - 1);
    // Waits up to 60 frames, 1.2 s, for the coin to be used up, so that one coin at a time is in
    // the air and the count of 1 holds for the next shot.
    for (int frame = 0; frame < 60 && !bed.Coins().empty(); ++frame) bed.Step();
    ASSERT_TRUE(bed.Coins().empty()) << "the coin of digit " << s.digitBefore << " missed";
    bed.Step();
    if (s.hpAfter > 0) {
      ASSERT_TRUE(alive);
      EXPECT_EQ(robber.Hp(), s.hpAfter) << "from " << hpBefore;
    }
  }
  EXPECT_FALSE(alive) << "the fourth coin fells it";
  EXPECT_EQ(bed.Head().PartDigit(), 4);
}

// Zero is the lower edge of the digit: the shot deals the killing damage, costs nothing instead of
// taking the digit to -1, and still gives its one light haptic.
TEST(ShootSystemOnFinish, AHeadOf0StillFiresKillingCoinsAndStays0) {
  FinishBed bed(Level(1, 8));
  bed.ArriveAndArm();
  bed.Head().ChangeDigit(0);
  bed.Seconds(0.2f);
  bed.Tap();
  ASSERT_EQ(bed.Coins().size(), 1u);
  EXPECT_EQ(bed.Coins()[0]->Damage(), 99999.0f);
  EXPECT_EQ(bed.Head().PartDigit(), 0);
  EXPECT_EQ(bed.haptics->light, 1);
}

// Far is at squared distance 81, Left and Right both at 4, and Gone at 1 but destroyed. Left must
// win because it was added before Right.
TEST(ShootSystemOnFinish, AimsAtTheNearestLiveTargetTheEarlierOfEquals) {
  FinishBed bed(Level(1, 64));
  bed.ArriveAndArm();
  auto& targets = const_cast<std::vector<Ref<GameObject>>&>(bed.shooter->Targets());
  for (const Ref<GameObject>& t : targets) bed.shooter->RemoveTarget(*t);
  const Vector3 at = bed.root->transform.Position();
  auto target = [&](const char* name, Vector3 offset) -> GameObject& {
    GameObject& g = GameObject::Create(name);
    g.transform.SetPosition(at + offset);
    bed.shooter->AddTarget(g);
    return g;
  };
  GameObject& gone = target("Gone", {0, 0, 1});  // nearest, but destroyed
  target("Far", {0, 0, 9});
  GameObject& first = target("Left", {-2, 0, 0});   // squared distance 4
  target("Right", {0, 0, 2});                       // squared distance 4, added later
  Destroy(gone);
  bed.Step();
  // Called directly because the gun was armed less than a tenth of a second ago, when a tap would
  // still be refused.
  bed.shooter->ShotToNearestTarget();
  ASSERT_TRUE(bed.shooter->NearestTarget());
  EXPECT_EQ(bed.shooter->NearestTarget().Get(), &first);
  std::vector<std::string> names;
  for (const Ref<GameObject>& t : bed.shooter->Targets()) names.push_back(t ? t->name : "(destroyed)");
  // The shot also drops the destroyed entry from the list and keeps the others in the order they
  // were added, which is what settles ties.
  EXPECT_EQ(names, (std::vector<std::string>{"Far", "Left", "Right"}));
  // The coin leaves the snake pointing at the target's chest, and the snake turns to it.
  ASSERT_EQ(bed.Coins().size(), 1u);
  const Vector3 chest = first.transform.Position() + Vector3{0, 1, 0};
  EXPECT_GT(glm::dot(bed.Coins()[0]->transform.Forward(), glm::normalize(chest - at)), 0.9999f);
  bed.Step();
  EXPECT_GT(glm::dot(bed.root->transform.Forward(), glm::normalize(chest - at)), 0.9999f);
}

TEST(ShootSystemOnFinish, NoTargetsNoShot) {
  FinishBed bed(Level(1, 64));
  bed.ArriveAndArm();
  // Only the gun's list is emptied; the robber itself is not touched. With nothing to aim at, a
  // tap must cost no digit and give no haptic.
  bed.shooter->RemoveTarget(*bed.shooter->Targets().at(0));
  bed.Seconds(0.2f);
  bed.Tap();
  EXPECT_TRUE(bed.Coins().empty());
  EXPECT_EQ(bed.haptics->light, 0);
  EXPECT_EQ(bed.Head().PartDigit(), 64);
}

/// Frames from the last robber's fall to "WinCalled", or -1 within `limit` frames.
int FramesToWin(FinishBed& bed, int limit) {
  // Frames count from 1, so a win logged during the first step returns 1, and a result of n means
  // n * 0.02 s.
  for (int frame = 1; frame <= limit; ++frame) {
    bed.Step();
    if (bed.Logged("WinCalled")) return frame;
  }
  return -1;
}

TEST(ShootSystemOnFinish, TheLevelIsWon1point5SecondsAfterTheLastRobberFalls) {
  FinishBed bed(Level(2, 64));
  bed.ArriveAndArm();
  auto robbers = bed.Robbers();
  ASSERT_EQ(robbers.size(), 2u);
  robbers[0]->TakeDamage(99999);
  // 150 frames are 3 s, twice the delay before a win, so a win wrongly started by the first fall
  // would show.
  EXPECT_EQ(FramesToWin(bed, 150), -1) << "one robber still stands";
  Debug::ClearCapture();
  robbers[1]->TakeDamage(99999);
  // 75 frames of 0.02 s are the 1.5 s.
  EXPECT_EQ(FramesToWin(bed, 150), 75);
  EXPECT_EQ(bed.CountDesignEvents("LevelCompleted"), 1);
  EXPECT_EQ(Prefs::GetInt("Level", -1), 3);
}

TEST(ShootSystemOnFinish, NoWinOnceTheGameHasEnded) {
  FinishBed bed(Level(1, 64));
  bed.ArriveAndArm();
  // Set before the robber falls, so the fall itself happens in a game already over.
  bed.monitor->SetIsGameEnded(true);
  bed.Robbers().at(0)->TakeDamage(99999);
  EXPECT_EQ(FramesToWin(bed, 150), -1);
}

TEST(ShootSystemOnFinish, ACaughtSnakeFiresNoMoreAndFellingTheCatcherWinsNothing) {
  FinishBed bed(Level(1, 64));
  bed.ArriveAndArm();
  // 800 frames are 16 s, longer than the slowest run of 15 s, so the robber must have reached the
  // snake by then.
  for (int frame = 0; frame < 16 * 50 && bed.CountDesignEvents("DeathByThief") == 0; ++frame) bed.Step();
  ASSERT_EQ(bed.CountDesignEvents("DeathByThief"), 1);
  Robber& catcher = *bed.Robbers().at(0);
  bed.Seconds(0.2f);
  bed.Tap();
  EXPECT_TRUE(bed.Coins().empty()) << "the hidden snake fired";
  EXPECT_EQ(bed.Head().PartDigit(), 64);
  catcher.TakeDamage(99999);  // say, a coin already in flight
  // These 3 s outlast both the 1.5 s before a win and the 2.5 s from catch to failure, so the
  // counts below are final.
  EXPECT_EQ(FramesToWin(bed, 150), -1);
  EXPECT_EQ(bed.CountDesignEvents("LevelFailed"), 1);
  EXPECT_EQ(bed.CountDesignEvents("LevelCompleted"), 0);
}

}  // namespace
