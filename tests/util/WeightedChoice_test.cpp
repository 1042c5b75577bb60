// Weighted random choice and cutting a number into random pieces.
#include "UtilFixture.h"

#include "util/ChancedPair.h"
#include "util/Utils.h"

#include <map>
#include <numeric>

using Chances = std::vector<ChancedPair<int>>;

// Checks a weighted draw and the cutting of a whole number into drawn pieces. As the draws are
// random, the tests look either at rates over many draws or at properties that hold whatever is
// drawn. Here weights 1 and 3 should give about 2000 A and 6000 B in 8000 draws, a ratio of 3, and
// the limits leave room for chance.
TEST_F(UtilTest, ChoiceFollowsTheWeights) {
  const std::vector<ChancedPair<std::string>> pairs{{1, "A"}, {3, "B"}};
  std::map<std::string, int> counts;
  for (int i = 0; i < 8000; ++i) ++counts[Utils::GetRandomObject(pairs)];
  // Both keys must exist before the division: indexing the map with a missing "A" would insert a 0
  // and divide by it.
  ASSERT_EQ(counts.size(), 2u);
  const double ratio = static_cast<double>(counts["B"]) / counts["A"];
  EXPECT_GT(ratio, 2.6);
  EXPECT_LT(ratio, 3.4);
}

TEST_F(UtilTest, ChoiceEdgesSingleEmptyAndZeroWeights) {
  for (int i = 0; i < 50; ++i) EXPECT_EQ(Utils::GetRandomObject(Chances{{5, 7}}), 7);
  EXPECT_EQ(Utils::GetRandomObject(Chances{}), 0) << "an empty list yields the default";
  EXPECT_EQ(Utils::GetRandomObject(std::vector<ChancedPair<std::string>>{}), "");
  int target = 1;
  // For a pointer type the default must be null, not an indeterminate value.
  EXPECT_EQ(Utils::GetRandomObject(std::vector<ChancedPair<int*>>{}), nullptr);
  EXPECT_EQ(Utils::GetRandomObject(std::vector<ChancedPair<int*>>{{2, &target}}), &target);

  // A zero weight behind a positive one is never chosen, not even for a draw of the total.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(Utils::GetRandomObject(Chances{{1, 4}, {0, 9}}), 4);
  // With every weight 0 the draw is 0, which takes the first pair.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Utils::GetRandomObject(Chances{{0, 3}, {0, 9}}), 3);
}

TEST_F(UtilTest, PairsKeepWeightAndValue) {
  const ChancedPair<int> pair(2.5f, 42);
  EXPECT_EQ(pair.Weight(), 2.5f);
  EXPECT_EQ(pair.Value(), 42);
}

// With one pair each draw gives the same value, so the whole result is known: 10 cut by 3 gives 3,
// 3, 3 and a last piece of 1, trimmed to what is left.
TEST_F(UtilTest, PiecesOfASingleChanceAreExact) {
  struct Case {
    int number;
    Chances chances;
    std::vector<int> expected;
  } cases[] = {
      {10, {{1, 3}}, {3, 3, 3, 1}},
      {6, {{1, 2}}, {2, 2, 2}},
      {1, {{1, 5}}, {1}},
      {0, {{1, 2}}, {}},
      {-4, {{1, 2}}, {}},
      {0, {}, {}},          // nothing to cut: the chances are not even looked at
      {-1, {{-1, -5}}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utils::DivideIntNumberToPieces(c.number, c.chances), c.expected) << "number " << c.number;
}

TEST_F(UtilTest, PiecesAddUpAndAllButTheLastAreDrawnValues) {
  const Chances mixed{{1, 1}, {2, 5}, {1, 10}};
  const Chances withZeros{{1, 0}, {1, 2}};
  const Chances zeroWeightFirst{{0, 5}, {0, 1}};  // all weights 0: the first pair every time
  for (const Chances* chances : {&mixed, &withZeros, &zeroWeightFirst}) {
    for (int number : {1, 7, 64, 1000}) {
      const auto pieces = Utils::DivideIntNumberToPieces(number, *chances);
      ASSERT_FALSE(pieces.empty());
      EXPECT_EQ(std::accumulate(pieces.begin(), pieces.end(), 0), number);
      // The last piece is left out because it may be trimmed: 7 cut by 5 gives 5 and then 2, and 2
      // is in no pair.
      for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        bool drawn = false;
        // A value of weight 0 counts as drawn only for the first pair, which is the one taken when
        // the total weight is 0.
        for (const auto& pair : *chances) drawn |= pair.Value() == pieces[i] && (pair.Weight() > 0 || &pair == &chances->front());
        EXPECT_TRUE(drawn) << "piece " << pieces[i] << " of " << number;
      }
    }
  }
}

TEST_F(UtilTest, PiecesRefuseChancesThatCouldNeverFinish) {
  // Each list either offers no positive value that a draw can reach, so the number would never
  // shrink, or holds a negative weight or value. In {0, 0}, {0, 5} the draw takes the first pair
  // each time, and its 0 cuts nothing off.
  struct Case {
    const char* what;
    Chances chances;
  } cases[] = {
      {"empty list", {}},
      {"only zeros", {{1, 0}}},
      {"positive value only at weight 0 behind a zero", {{0, 0}, {0, 5}}},
      {"positive value only at weight 0", {{1, 0}, {0, 5}}},
      {"negative weight", {{-1, 3}}},
      {"negative weight beside a good pair", {{1, 3}, {-0.5f, 2}}},
      {"a negative piece can be drawn", {{1, 3}, {1, -2}}},
  };
  for (const Case& c : cases) {
    // Caught by hand rather than with EXPECT_THROW so that the message can be checked too; it has
    // to name the function that refused.
    try {
      Utils::DivideIntNumberToPieces(10, c.chances);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("DivideIntNumberToPieces"), std::string::npos) << e.what();
    }
  }
}
