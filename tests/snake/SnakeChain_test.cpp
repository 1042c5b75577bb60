// The chain: eating grows the part of equal digit or inserts a new part by value, after a
// wave down the chain; equal parts then merge pairwise, 0.3 s apiece, until none repeat.
#include "persistence/PrefsWrapper.h"
#include "snake/SnakeTestBed.h"

#include <gtest/gtest.h>

namespace {

using testbed::Bed;

Bed::Options Carrying(int digit) {
  Bed::Options o;
  o.carriedDigit = digit;
  o.withSteering = false;
  return o;
}

/// Feeds the digits one after another, letting each eat (and its merges) finish.
void Eat(Bed& bed, std::initializer_list<int> digits) {
  for (int d : digits) {
    bed.FeedHead(d);
    bed.Seconds(2.0f);
  }
}

TEST(SnakeChain, EatingInsertsByValueOrGrowsTheEqualPart) {
  struct Case {
    int head;
    std::vector<int> eaten;
    std::vector<int> chain;
  };
  const Case cases[] = {
      {8, {2}, {2, 8}},         // a new part at its place
      {8, {2, 2}, {4, 8}},      // the 2 grows, no merge follows
      {8, {8}, {16}},           // the head itself grows
      {16, {4, 2}, {2, 4, 16}}, // inserted below the 4
      {8, {4, 4}, {16}},        // 4 -> 8, then 8 + 8 -> 16
      {16, {8, 4, 2, 2}, {32}}, // a cascade all the way into the head
  };
  for (const Case& c : cases) {
    Bed bed(Carrying(c.head));
    for (int d : c.eaten) Eat(bed, {d});
    EXPECT_EQ(bed.Digits(), c.chain) << "head " << c.head << ", eaten " << c.eaten.size();
    EXPECT_FALSE(bed.snake->IsEating() || bed.snake->IsCombining() || bed.snake->IsAppending());
  }
}

TEST(SnakeChain, EveryPartButTheHeadFollowsTheNextLargerOne) {
  Bed bed(Carrying(16));
  Eat(bed, {4, 2});
  const auto& parts = bed.snake->SnakeParts();
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0]->Movement()->ForwardPart().Get(), &parts[1]->transform);
  EXPECT_EQ(parts[1]->Movement()->ForwardPart().Get(), &parts[2]->transform);
  EXPECT_TRUE(parts[2]->IsHeadPart());
  EXPECT_FALSE(parts[0]->IsHeadPart() || parts[1]->IsHeadPart());
  EXPECT_EQ(parts[2]->transform.Parent(), &bed.root->transform);
  EXPECT_EQ(parts[0]->transform.Parent(), nullptr);  // the tail lives at the top level
}

TEST(SnakeChain, AnAppendedPartKeepsItsTemplatesScaleAndAGrownOneTakesItsRowsFactor) {
  // Rows 4 and 8 have factors 1.06 and 1.12: a factor applied to the appended 4, or left
  // off the grown 8, shows in the scale.
  const auto rows = testbed::WalletRows();
  ASSERT_NE(rows[1].scaleFactor, 1.0f);
  auto templateScale = [](const char* name) {
    GameObject& probe = Instantiate(Prefab::FromTemplate(name), {50, 0, 50}, Quaternion{1, 0, 0, 0});
    const Vector3 scale = probe.transform.LocalScale();
    engine_detail::DestroyImmediate(probe);
    return scale;
  };
  Bed bed(Carrying(16));
  const Vector3 four = templateScale("Wallet4");
  const Vector3 eight = templateScale("Wallet8");
  Eat(bed, {4});  // appended: [4, 16]
  ASSERT_EQ(bed.Digits(), (std::vector<int>{4, 16}));
  EXPECT_TRUE(Math::ApproximatelyEqual(bed.snake->SnakeParts()[0]->transform.LocalScale(), four))
      << Math::ToString(bed.snake->SnakeParts()[0]->transform.LocalScale());
  Eat(bed, {4});  // the 4 grows: [8, 16]
  ASSERT_EQ(bed.Digits(), (std::vector<int>{8, 16}));
  EXPECT_TRUE(Math::ApproximatelyEqual(bed.snake->SnakeParts()[0]->transform.LocalScale(), eight * rows[2].scaleFactor))
      << Math::ToString(bed.snake->SnakeParts()[0]->transform.LocalScale());
}

TEST(SnakeChain, TheWavePunchesFromTheHeadDownOneTenthApart) {
  Bed bed(Carrying(8));
  Eat(bed, {2});  // [2, 8]
  Ref<SnakePartEntity> two = bed.snake->SnakeParts()[0];
  Ref<SnakePartEntity> eight = bed.snake->SnakeParts()[1];
  const float base8 = eight->transform.LocalScale().x;
  const float base2 = two->transform.LocalScale().x;
  bed.FeedHead(2);
  bed.Step(3);  // 0.06 s: only the head swells
  EXPECT_GT(eight->transform.LocalScale().x, base8 * 1.02f);
  EXPECT_FLOAT_EQ(two->transform.LocalScale().x, base2);
  bed.Step(5);  // 0.16 s: now the 2 swells, and has not grown yet
  ASSERT_TRUE(two);
  EXPECT_GT(two->transform.LocalScale().x, base2 * 1.02f);
  EXPECT_EQ(two->PartDigit(), 2);
  bed.Step(4);  // 0.24 s: the 2 has been replaced by a 4
  EXPECT_FALSE(two);
  EXPECT_EQ(bed.Digits(), (std::vector<int>{4, 8}));
}

TEST(SnakeChain, AMergeTakesATenthThenAFifthOfASecond) {
  Bed bed(Carrying(8));
  Eat(bed, {4});  // [4, 8]
  bed.FeedHead(4);
  // Eat: food taken at the first step, waves at 0 and 0.1 s, the 4 becomes an 8 at 0.2 s.
  bed.Seconds(0.3f);
  EXPECT_EQ(bed.Digits(), (std::vector<int>{8, 8}));
  EXPECT_TRUE(bed.snake->IsCombining());
  // 0.1 s pause, then the new 8 moves onto the head for 0.2 s.
  bed.Seconds(0.14f);
  EXPECT_EQ(bed.Digits(), (std::vector<int>{8, 8}));
  bed.Seconds(0.24f);
  EXPECT_EQ(bed.Digits(), (std::vector<int>{16}));
}

TEST(SnakeChain, FoodTakenWhileTheChainIsBusyIsSwallowedWithoutEffect) {
  Bed bed(Carrying(8));
  Eat(bed, {4});
  bed.FeedHead(4);
  bed.Seconds(0.3f);  // merging now
  ASSERT_TRUE(bed.snake->IsCombining());
  SnakePartEntity& extra = bed.FeedHead(2);
  Ref<GameObject> extraObject(extra.gameObject);
  bed.Step(2);
  EXPECT_FALSE(extraObject);  // eaten (destroyed) all the same
  bed.Seconds(2.0f);
  EXPECT_EQ(bed.Digits(), (std::vector<int>{16}));
}

TEST(SnakeChain, FoodOfAnExistingDigitTakenDuringAMergeIsSwallowedToo) {
  Bed bed(Carrying(8));
  Eat(bed, {4, 2});  // [2, 4, 8]
  bed.FeedHead(4);   // the 4 becomes an 8, then the two 8s merge
  bed.Seconds(0.36f);
  ASSERT_TRUE(bed.snake->IsCombining());
  ASSERT_FALSE(bed.snake->IsEating());
  bed.FeedHead(2);  // a 2 is in the chain: only the merge flag keeps it from growing
  bed.Seconds(2.0f);
  EXPECT_EQ(bed.Digits(), (std::vector<int>{2, 16}));
}

TEST(SnakeChain, AMergeEndsOnItsExactFrame) {
  // Eat (waves 0.1 s apart), the merge's 0.1 s pause, its 0.2 s slide: the frame the head
  // doubles is pinned, so a longer pause or slide shows.
  Bed bed(Carrying(8));
  Eat(bed, {4});  // [4, 8]
  bed.FeedHead(4);
  int frames = 0;
  while (bed.Digits() != std::vector<int>{16} && frames < 100) {
    bed.Step(1);
    ++frames;
  }
  EXPECT_EQ(frames, 26);
}

TEST(SnakeChain, TheCarriedDigitReplacesTheHeadBeforeTheFirstFrame) {
  Bed bed(Carrying(64));
  EXPECT_EQ(bed.Digits(), (std::vector<int>{64}));
  EXPECT_TRUE(bed.Head().IsHeadPart());
  EXPECT_EQ(bed.Head().transform.Parent(), &bed.root->transform);
  EXPECT_TRUE(FindObjectsOfType<ParticleSystem>().size() <= 1u);  // only the death effect: no grow-up burst
}

TEST(SnakeChain, ACarriedDigitNoHeadCanHaveStartsFromTwoOrTheLargestCarried) {
  const struct {
    int stored;
    int head;
  } cases[] = {{3, 2}, {0, 2}, {-2, 2}, {96, 2}, {1 << 30, PrefsWrapper::kMaxCarriedDigit},
               {PrefsWrapper::kMaxCarriedDigit, PrefsWrapper::kMaxCarriedDigit}, {4, 4}};
  for (const auto& c : cases) {
    Bed bed(Carrying(c.stored));
    EXPECT_EQ(bed.Digits(), (std::vector<int>{c.head})) << "stored " << c.stored;
    const std::string said = "LastLevelDigit " + std::to_string(c.stored) + " is not a head digit";
    const auto& lines = Debug::Captured();
    const bool logged = std::any_of(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.rfind(said, 0) == 0; });
    EXPECT_EQ(logged, c.stored != c.head) << "stored " << c.stored;
    EXPECT_EQ(PrefsWrapper::LastLevelDigit(), c.stored) << "the store itself is left as it is";
  }
}

TEST(SnakeChain, DebugKeyDoublesTheHead) {
  Bed bed(Carrying(2));
  for (int expected : {4, 8, 16}) {
    FrameInput q;
    q.keysDown.set(static_cast<int>(Key::Q));
    bed.Step(1, q);
    EXPECT_EQ(bed.Head().PartDigit(), expected);
  }
  bed.Seconds(1.0f);
  EXPECT_EQ(bed.Digits(), (std::vector<int>{16}));
}

FrameInput KeyQ() {
  FrameInput q;
  q.keysDown.set(static_cast<int>(Key::Q));
  return q;
}

TEST(SnakeChain, TheLargestDigitDoesNotDoubleByKeyEatOrMerge) {
  constexpr int kMax = SnakePartEntity::kMaxDigit;  // 2^30; its double leaves a 32-bit digit
  Bed bed(Carrying(PrefsWrapper::kMaxCarriedDigit));  // 2^26
  std::vector<int> heads;
  for (int press = 0; press < 6; ++press) {
    bed.Step(1, KeyQ());
    heads.push_back(bed.Head().PartDigit());
  }
  EXPECT_EQ(heads, (std::vector<int>{1 << 27, 1 << 28, 1 << 29, kMax, kMax, kMax}));
  EXPECT_EQ(bed.Head().gameObject.GetComponentInChildren<Text>()->text, "1073741824");
  const auto& lines = Debug::Captured();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("a wallet of 1073741824 cannot double") != std::string::npos;
  }));
  // Food of the head's digit, then two halves that make a second 2^30 to merge with it.
  auto feed = [&](int digit) {
    bed.Food(8192, bed.root->transform.Position()).ChangeDigit(digit);
    bed.Seconds(2.0f);
  };
  feed(kMax);
  EXPECT_EQ(bed.Digits(), (std::vector<int>{kMax}));
  feed(kMax / 2);
  feed(kMax / 2);
  EXPECT_EQ(bed.Digits(), (std::vector<int>{kMax}));
  EXPECT_FALSE(bed.snake->IsEating() || bed.snake->IsCombining() || bed.snake->IsAppending());
}

TEST(SnakeChain, TheDebugKeyDuringAMergeSlideLeavesTheSlidingPartFollowing) {
  Bed bed(Carrying(8));
  Eat(bed, {4});  // [4, 8]
  bed.FeedHead(4);
  bed.Seconds(0.4f);  // [8, 8], the lower 8 is sliding onto the head
  ASSERT_TRUE(bed.snake->IsCombining());
  Ref<SnakePartEntity> sliding = bed.snake->SnakeParts()[0];
  ASSERT_FALSE(sliding->Movement()->Enabled()) << "a sliding part does not follow";
  bed.Step(1, KeyQ());
  bed.Seconds(1.0f);
  ASSERT_TRUE(sliding);
  EXPECT_EQ(bed.Digits(), (std::vector<int>{8, 16})) << "the head doubled; the merge gave up";
  EXPECT_FALSE(bed.snake->IsCombining());
  EXPECT_TRUE(sliding->Movement()->Enabled()) << "the slide gave up; the part follows again";
  EXPECT_EQ(sliding->Movement()->ForwardPart().Get(), &bed.Head().transform);

  // It keeps up with the head instead of staying where the slide ended.
  const Vector3 before = sliding->transform.Position();
  bed.root->transform.SetPosition(bed.root->transform.Position() + Vector3{0, 0, 20});
  bed.Seconds(1.0f);
  EXPECT_GT(glm::length(sliding->transform.Position() - before), 5.0f);
}

TEST(SnakeChain, TheDebugKeyDuringAnEatWaveGrowsThePartNowAtThatPlace) {
  Bed bed(Carrying(8));
  bed.FeedHead(8);  // idx is the head; the wave punches it, then waits 0.1 s
  bed.Step(2);
  ASSERT_TRUE(bed.snake->IsEating());
  Ref<SnakePartEntity> before(bed.Head());
  bed.Step(1, KeyQ());
  ASSERT_FALSE(before) << "the debug key replaced the head";
  bed.Seconds(1.0f);
  // Q made the head a 16 in the old one's place; that part grows (a growth always
  // doubles), where the part chosen before the wave would have been gone.
  EXPECT_EQ(bed.Digits(), (std::vector<int>{32})) << "the replacement at the eaten place grows";
}

TEST(SnakeChain, RoadAndFinishHooks) {
  Bed bed(Carrying(16));
  Eat(bed, {4, 2});
  bed.snake->ChangeNotMainPartsMovemingPattern();
  for (const auto& part : bed.snake->SnakeParts()) {
    if (!part->IsHeadPart()) {
      EXPECT_TRUE(part->Movement()->IsMainPartOnRoad());
    }
  }
  bed.snake->DestroyTail();
  EXPECT_EQ(bed.snake->SnakeParts().size(), 3u);
  EXPECT_FALSE(bed.snake->SnakeParts()[0]->gameObject.ActiveSelf());
  EXPECT_TRUE(bed.Head().gameObject.ActiveSelf());
  bed.snake->PrepareSnakeToFinishStage();
  bed.Step();
  EXPECT_EQ(bed.root->GetComponent<SnakeMoneyEater>(), nullptr);
  EXPECT_NE(bed.root->GetComponent<Snake>(), nullptr);
}

}  // namespace
