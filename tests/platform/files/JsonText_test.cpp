// The whole-file checks every JSON file passes first: one value and nothing else, its
// nesting measured without a tree, and an object's members as the exact bytes they were.
#include "platform/base/JsonText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The damaged texts expect depth 0 and isObject false, since no shape is reported for them. The
// byte order mark is still reported, even when nothing follows it.
struct ShapeCase {
  const char* what;
  std::string text;
  std::string damage;  // a fragment of it; "": none
  int depth;
  bool isObject;
  bool byteOrderMark;
};

// GoogleTest finds this by argument lookup and prints the case's name on a failure instead of the
// raw bytes of the struct.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.what; }

class JsonShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(JsonShape, IsMeasuredWithoutATree) {
  const ShapeCase& c = GetParam();
  const json_text::Shape shape = json_text::Examine(c.text);
  if (c.damage.empty()) {
    EXPECT_EQ(shape.damage, "");
  } else {
    EXPECT_NE(shape.damage.find(c.damage), std::string::npos) << shape.damage;
  }
  EXPECT_EQ(shape.depth, c.depth);
  EXPECT_EQ(shape.isObject, c.isObject);
  EXPECT_EQ(shape.byteOrderMark, c.byteOrderMark);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonShape,
    ::testing::Values(
        ShapeCase{"a scalar", " 7 ", "", 0, false, false},
        ShapeCase{"an empty object", "{}", "", 1, true, false},
        ShapeCase{"brackets inside a string do not nest", R"({"a": "[[[{{{", "b": [[1]]})", "", 3, true, false},
        ShapeCase{"a million brackets", std::string(1000000, '[') + std::string(1000000, ']'), "", 1000000, false, false},
        ShapeCase{"unclosed", std::string(1000, '['), "is not valid JSON", 0, false, false},
        ShapeCase{"a NUL after the value", std::string("{}\n\0x", 5), "has a NUL byte at byte 3 (line 2, column 1)", 0,
                  false, false},
        ShapeCase{"a second value", "{} {}", "is not valid JSON", 0, false, false},
        ShapeCase{"a byte order mark", "\xEF\xBB\xBF{\"a\": 1}", "", 1, true, true},
        ShapeCase{"a byte order mark alone", "\xEF\xBB\xBF", "is not valid JSON", 0, false, true}));

TEST(JsonMembers, AreTheExactBytesOfEachValueInOrder) {
  const std::string text = "\xEF\xBB\xBF { \"a\\\"b\" :[1,  {\"x\": \"}]\"}] ,\"s\":\"[\\\"\",\n\"n\" : -1.50e3 , \"a\\\"b\": {} }";
  ASSERT_EQ(json_text::Examine(text).damage, "");
  const std::vector<json_text::Member> members = json_text::Members(text);
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[0].key, "a\"b");
  EXPECT_EQ(members[0].value, "[1,  {\"x\": \"}]\"}]");
  // The list is one level and the object in it the second; the brackets in the string "}]" neither
  // close anything nor end the value early.
  EXPECT_EQ(members[0].depth, 2);
  EXPECT_EQ(members[1].key, "s");
  // Keys come out unescaped, but a value keeps its quotes and backslashes, since it is a slice of
  // the file.
  EXPECT_EQ(members[1].value, "\"[\\\"\"");
  EXPECT_EQ(members[1].depth, 0);
  EXPECT_EQ(members[2].key, "n");
  // The number stays as written and is not turned into -1500.
  EXPECT_EQ(members[2].value, "-1.50e3");
  EXPECT_EQ(members[3].key, "a\"b") << "a repeated key comes again, in its place";
  EXPECT_EQ(members[3].value, "{}");
  EXPECT_EQ(members[3].depth, 1);
}

}  // namespace
