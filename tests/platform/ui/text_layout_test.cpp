// Text layout: explicit and wrapped line breaks, block and line alignment.
#include "platform/ui/UI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A monospaced font: ten pixels a character.
float Mono(std::string_view s) { return 10.0f * static_cast<float>(s.size()); }

// Drops the widths, so a whole result can be compared with a plain list of strings.
std::vector<std::string> Texts(const std::vector<TextLayout::Line>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.text);
  return out;
}

// A maxWidth of 0 turns wrapping off, leaving only the explicit line breaks.
struct WrapCase {
  const char* text;
  float maxWidth;
  std::vector<std::string> lines;
};

// A line may fill the width exactly: "one two" is 7 characters, 70 pixels, and fits in 70. A word
// wider than the limit stays whole on its own line. Runs of spaces shrink to one, so "tap to" fits
// in 60, and empty text still gives one empty line.
TEST(TextLayout, WrapsAtNewlinesAndAtWordsThatOverflow) {
  const WrapCase cases[] = {
      {"one two three", 0, {"one two three"}},
      {"one two three", 130, {"one two three"}},
      {"one two three", 70, {"one two", "three"}},
      {"one two three", 35, {"one", "two", "three"}},
      {"LEVEL\n12", 0, {"LEVEL", "12"}},
      {"a\n\nb", 100, {"a", "", "b"}},
      {"unbreakable", 20, {"unbreakable"}},
      {"", 100, {""}},
      {"next level\r\nnow", 0, {"next level", "now"}},
      {"tap  to   play", 60, {"tap to", "play"}},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.maxWidth));
    EXPECT_EQ(c.lines, Texts(TextLayout::Wrap(c.text, c.maxWidth, Mono)));
  }
}

// "ab cde" would be 60 wide, over the limit of 40, so it splits into 20 and 30. The space at the
// break counts in neither.
TEST(TextLayout, LineWidthsComeFromTheMeasure) {
  auto lines = TextLayout::Wrap("ab cde\nf", 40, Mono);
  ASSERT_EQ(3u, lines.size());
  EXPECT_FLOAT_EQ(20, lines[0].width);
  EXPECT_FLOAT_EQ(30, lines[1].width);
  EXPECT_FLOAT_EQ(10, lines[2].width);
}

// The 40x10 block leaves 60 pixels free across and 40 down. Each anchor adds none, half or all of
// that to the corner (10, 20), so the middle centre is (10 + 30, 20 + 20).
TEST(TextLayout, AlignsTheBlockInAllNineWays) {
  const Rect rect{10, 20, 100, 50};
  struct Case {
    TextAnchor anchor;
    Vector2 origin;
  } cases[] = {
      {TextAnchor::UpperLeft, {10, 20}},   {TextAnchor::UpperCenter, {40, 20}},  {TextAnchor::UpperRight, {70, 20}},
      {TextAnchor::MiddleLeft, {10, 40}},  {TextAnchor::MiddleCenter, {40, 40}}, {TextAnchor::MiddleRight, {70, 40}},
      {TextAnchor::LowerLeft, {10, 60}},   {TextAnchor::LowerCenter, {40, 60}},  {TextAnchor::LowerRight, {70, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kTextAnchorNames[static_cast<int>(c.anchor)]);
    Vector2 origin = TextLayout::AlignBlock(rect, 40, 10, c.anchor);
    EXPECT_FLOAT_EQ(c.origin.x, origin.x);
    EXPECT_FLOAT_EQ(c.origin.y, origin.y);
  }
}

// The result is an offset from the block's left edge, not a screen position, and only the
// horizontal half of the anchor matters.
TEST(TextLayout, AlignsEachLineWithinTheBlock) {
  EXPECT_FLOAT_EQ(0, TextLayout::AlignLine(100, 40, TextAnchor::LowerLeft));
  EXPECT_FLOAT_EQ(30, TextLayout::AlignLine(100, 40, TextAnchor::MiddleCenter));
  EXPECT_FLOAT_EQ(60, TextLayout::AlignLine(100, 40, TextAnchor::UpperRight));
}

}  // namespace
