// The font atlas: UTF-8 decoding, measuring for the text layout, glyph boxes, fallbacks
// and a clear error for a missing font.
#include "platform/core/Object.h"
#include "platform/sdl/GlyphAtlas.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Utf8Case {
  std::string text;
  std::vector<std::uint32_t> codepoints;
};

TEST(GlyphAtlas, DecodesUtf8AndReplacesBrokenBytes) {
  const Utf8Case cases[] = {
      {"A1", {'A', '1'}},
      {"\xC3\xA9", {0xE9}},                 // é
      {"\xE2\x82\xAC", {0x20AC}},           // €
      {"\xF0\x9F\x92\x8E", {0x1F48E}},      // four bytes
      {"\xC3", {0xFFFD}},                   // cut short
      {"\xC3" "A", {0xFFFD, 'A'}},          // bad continuation: the next byte survives
      {"\xFF" "B", {0xFFFD, 'B'}},
  };
  for (const Utf8Case& c : cases) {
    std::vector<std::uint32_t> got;
    for (std::size_t i = 0; i < c.text.size();) got.push_back(GlyphAtlas::NextCodepoint(c.text, i));
    EXPECT_EQ(got, c.codepoints) << c.text;
  }
}

class AtlasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { atlas = new GlyphAtlas(kFont); }
  static void TearDownTestSuite() {
    delete atlas;
    atlas = nullptr;
  }
  static GlyphAtlas* atlas;
};
GlyphAtlas* AtlasTest::atlas = nullptr;

TEST_F(AtlasTest, MeasureScalesWithSizeAndAddsUp) {
  float one = atlas->Measure("8", 50);
  EXPECT_GT(one, 20);
  EXPECT_LT(one, 50);
  EXPECT_NEAR(atlas->Measure("8", 100), 2 * one, 1e-3f);
  EXPECT_NEAR(atlas->Measure("888", 50), 3 * one, 1e-3f);  // digits share one advance
  EXPECT_EQ(atlas->Measure("", 50), 0);
  EXPECT_GT(atlas->Measure("LEVEL 12", 50), atlas->Measure("LEVEL 1", 50));
}

TEST_F(AtlasTest, GlyphsHaveBoxesInTheAtlasAndSpacesDoNot) {
  for (char c : std::string("0123456789ABCXYZ")) {
    const auto& g = atlas->Get(static_cast<unsigned char>(c));
    EXPECT_TRUE(g.visible) << c;
    EXPECT_GT(g.x1, g.x0) << c;
    EXPECT_GT(g.y1, g.y0) << c;
    EXPECT_LT(g.y0, 0) << c;  // rises above the baseline (y down)
    EXPECT_GE(g.u0, 0) << c;
    EXPECT_LE(g.u1, 1) << c;
    EXPECT_LT(g.v0, g.v1) << c;
  }
  const auto& space = atlas->Get(' ');
  EXPECT_FALSE(space.visible);
  EXPECT_GT(space.advance, 0);
  EXPECT_GT(atlas->Ascent(), atlas->BakePixels() * 0.6f);
  EXPECT_GT(atlas->Descent(), 0);
}

TEST_F(AtlasTest, UnknownCharactersDrawAsQuestionMarks) {
  const auto& q = atlas->Get('?');
  const auto& han = atlas->Get(0x4E00);
  EXPECT_EQ(han.u0, q.u0);
  EXPECT_EQ(han.advance, q.advance);
}

TEST_F(AtlasTest, TheFieldIsInsideAtEdgeValueInTheGlyphAndZeroFarOutside) {
  // The middle of a bold "I" stroke is inside (above the 128 edge value); the atlas's
  // first pixel is outside every glyph.
  const auto& g = atlas->Get('I');
  int x = static_cast<int>((g.u0 + g.u1) / 2 * atlas->Width());
  int y = static_cast<int>((g.v0 + g.v1) / 2 * atlas->Height());
  EXPECT_GT(atlas->Pixels()[static_cast<std::size_t>(y) * atlas->Width() + x], 128);
  EXPECT_EQ(atlas->Pixels()[0], 0);
}

TEST(GlyphAtlasErrors, AMissingFontNamesThePath) {
  try {
    GlyphAtlas atlas("/no/such/font.ttf");
    FAIL() << "no error";
  } catch (const DataError& error) {
    EXPECT_NE(std::string(error.what()).find("/no/such/font.ttf"), std::string::npos);
  }
}

TEST(GlyphAtlasErrors, AFileThatIsNoFontIsRefused) {
  EXPECT_THROW(GlyphAtlas(TALLY_SOURCE_DIR "/CMakeLists.txt"), DataError);
}

}  // namespace
