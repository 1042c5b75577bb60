// The digit factory's lookup: first match wins, and digits past the table cycle through
// its middle rows with the last row's scale.
#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Services.h"
#include "snake/SnakePartFactory.h"
#include "snake/SnakeTestBed.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Row = SnakePartFactory::PrefabNumberAgregator;

// Row i holds digit 2^(i+1) and factor i+1, so row 5 is 64 with factor 6, and the last of n rows
// has factor n.
std::vector<Row> NamedRows(int count) {
  std::vector<Row> rows;
  for (int i = 0; i < count; ++i) rows.push_back({Prefab::FromTemplate("row" + std::to_string(i)), 2 << i, 1.0f + i});
  return rows;
}

class FactoryTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the engine exists before the factory object is
  // created.
  Engine engine{StrictEngineConfig()};
  SnakePartFactory& factory = GameObject::Create("Factory").AddComponent<SnakePartFactory>();
};

TEST_F(FactoryTest, FirstRowOfARepeatedDigitWins) {
  auto rows = NamedRows(8);
  // Row 3 would otherwise hold 16. Its factor is 4, so the 2.0 expected below tells row 1 from it.
  rows[3].digit = 4;  // rows 1 and 3 both claim 4
  factory.SetRows(rows);
  Row row = factory.GetPrefabAgregatorByDigit(4);
  EXPECT_EQ(row.prefab.templateName, "row1");
  EXPECT_FLOAT_EQ(row.scaleFactor, 2.0f);
}

TEST_F(FactoryTest, MissingDigitsCycleThroughTheMiddleRows) {
  struct Case {
    int rows, digit, expectedRow;
  };
  // k = log2(digit); row = 5 + k mod (rows - 6).
  const Case cases[] = {{12, 8192, 6}, {12, 1 << 20, 7}, {7, 1 << 14, 5}, {13, 1 << 14, 5}, {13, 1 << 19, 5 + 19 % 7}};
  std::set<int> said;
  for (const Case& c : cases) {
    factory.SetRows(NamedRows(c.rows));
    Debug::ClearCapture();
    Row row = factory.GetPrefabAgregatorByDigit(c.digit);
    EXPECT_EQ(row.prefab.templateName, "row" + std::to_string(c.expectedRow)) << c.rows << " rows, digit " << c.digit;
    EXPECT_EQ(row.digit, c.digit);
    EXPECT_FLOAT_EQ(row.scaleFactor, static_cast<float>(c.rows));  // the last row's factor
    // Said the first time a run meets the digit (16384 comes twice).
    if (said.insert(c.digit).second) {
      EXPECT_EQ(Debug::Captured(),
                std::vector<std::string>{"not found in agregators!!!! digit: " + std::to_string(c.digit)});
    } else {
      EXPECT_TRUE(Debug::Captured().empty()) << c.digit;
    }
  }
}

// Every spawn of a big digit looks it up again; a long run said the same line thousands
// of times. Once a run per digit, and a new run says it again.
TEST_F(FactoryTest, AMissingDigitIsSaidOncePerRun) {
  factory.SetRows(NamedRows(13));
  Debug::ClearCapture();
  for (int digit : {1 << 14, 1 << 15, 1 << 14, 1 << 14, 1 << 15, 1 << 16})
    EXPECT_EQ(factory.GetPrefabAgregatorByDigit(digit).digit, digit);
  EXPECT_EQ(Debug::Captured(), (std::vector<std::string>{"not found in agregators!!!! digit: 16384",
                                                         "not found in agregators!!!! digit: 32768",
                                                         "not found in agregators!!!! digit: 65536"}));
}

TEST_F(FactoryTest, AListedDigitLogsNothing) {
  factory.SetRows(NamedRows(13));
  Debug::ClearCapture();
  EXPECT_EQ(factory.GetPrefabAgregatorByDigit(64).prefab.templateName, "row5");
  EXPECT_TRUE(Debug::Captured().empty());
}

// With 4 rows the modulus would be -2, so the last row is used instead; an empty table has no row
// to return and throws.
TEST_F(FactoryTest, ShortOrEmptyTablesStaySafe) {
  factory.SetRows(NamedRows(4));
  EXPECT_EQ(factory.GetPrefabAgregatorByDigit(1 << 12).prefab.templateName, "row3");
  factory.SetRows({});
  EXPECT_THROW(factory.GetPrefabAgregatorByDigit(2), DataError);
}

}  // namespace
