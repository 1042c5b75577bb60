// The font atlas: UTF-8 decoding, measuring for the text layout, glyph boxes, fallbacks
// a clear error for a missing font, and the baked copy kept between starts.
#include "platform/core/Object.h"
#include "platform/sdl/GlyphAtlas.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The tests that bake an atlas need this font installed at exactly this path.
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Utf8Case {
  std::string text;
  std::vector<std::uint32_t> codepoints;
};

TEST(GlyphAtlas, DecodesUtf8AndReplacesBrokenBytes) {
  // Broken input is expected to give U+FFFD. The literals are split before A and B because a hex
  // escape would otherwise swallow those letters as further digits.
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
    // The loop has no step of its own: NextCodepoint moves `i` forward through its reference. It
    // must advance on broken bytes too, or the loop would never end.
    for (std::size_t i = 0; i < c.text.size();) got.push_back(GlyphAtlas::NextCodepoint(c.text, i));
    EXPECT_EQ(got, c.codepoints) << c.text;
  }
}

class AtlasTest : public ::testing::Test {
 protected:
  // One atlas is baked for the whole suite and shared by its tests, which only read from it.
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
  // The bounds are loose on purpose: they ask for a plausible digit width at size 50, not for the
  // exact metrics of one font.
  EXPECT_GT(one, 20);
  EXPECT_LT(one, 50);
  EXPECT_NEAR(atlas->Measure("8", 100), 2 * one, 1e-3f);
  EXPECT_NEAR(atlas->Measure("888", 50), 3 * one, 1e-3f);  // digits share one advance
  EXPECT_EQ(atlas->Measure("", 50), 0);
  EXPECT_GT(atlas->Measure("LEVEL 12", 50), atlas->Measure("LEVEL 1", 50));
}

TEST_F(AtlasTest, GlyphsHaveBoxesInTheAtlasAndSpacesDoNot) {
  for (char c : std::string("0123456789ABCXYZ")) {
    // The cast keeps a plain char from being sign-extended when it widens to a code point.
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
  // A space has nothing to draw but must still move the pen, so its advance is checked apart from
  // its visibility.
  EXPECT_FALSE(space.visible);
  EXPECT_GT(space.advance, 0);
  EXPECT_GT(atlas->Ascent(), atlas->BakePixels() * 0.6f);
  // Descent is a positive distance below the baseline, although glyph boxes count y downwards from
  // it.
  EXPECT_GT(atlas->Descent(), 0);
}

TEST_F(AtlasTest, UnknownCharactersDrawAsQuestionMarks) {
  const auto& q = atlas->Get('?');
  // A Chinese character stands in for whatever the font lacks. The same left texture edge and the
  // same advance show that it resolves to the question mark's glyph.
  const auto& han = atlas->Get(0x4E00);
  EXPECT_EQ(han.u0, q.u0);
  EXPECT_EQ(han.advance, q.advance);
}

TEST_F(AtlasTest, TheFieldIsInsideAtEdgeValueInTheGlyphAndZeroFarOutside) {
  // The middle of a bold "I" stroke is inside (above the 128 edge value); the atlas's
  // first pixel is outside every glyph.
  const auto& g = atlas->Get('I');
  // Texture coordinates are fractions of the atlas, so the middle of the box is scaled by its size
  // to get a texel. With u from 0.25 to 0.27 and a width of 1024, x is 266.
  int x = static_cast<int>((g.u0 + g.u1) / 2 * atlas->Width());
  int y = static_cast<int>((g.v0 + g.v1) / 2 * atlas->Height());
  // The field has one byte per texel, row by row, so the index needs no channel factor.
  EXPECT_GT(atlas->Pixels()[static_cast<std::size_t>(y) * atlas->Width() + x], 128);
  EXPECT_EQ(atlas->Pixels()[0], 0);
}

TEST(GlyphAtlasErrors, AMissingFontNamesThePath) {
  // A plain try block is used because the message has to be inspected, which EXPECT_THROW alone
  // does not allow. FAIL returns from the test when nothing is thrown.
  try {
    GlyphAtlas atlas("/no/such/font.ttf");
    FAIL() << "no error";
  } catch (const DataError& error) {
    EXPECT_NE(std::string(error.what()).find("/no/such/font.ttf"), std::string::npos);
  }
}

TEST(GlyphAtlasErrors, AFileThatIsNoFontIsRefused) {
  // The file exists and can be read, so the error has to come from its contents and not from a
  // missing path.
  EXPECT_THROW(GlyphAtlas(TALLY_SOURCE_DIR "/CMakeLists.txt"), DataError);
}

// --- the baked copy on disk ---------------------------------------------------------------

class GlyphCacheTest : public ::testing::Test {
 protected:
  std::filesystem::path folder;
  void SetUp() override {
    // Process id and test name together keep tests that run side by side out of each other's
    // folder. The folder is only named and cleared here; creating it is left to the atlas.
    folder = std::filesystem::temp_directory_path() /
             ("tally-glyphs-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Expects the folder to exist, since the directory iterator throws otherwise. A wrong number of
  // files is recorded as a failure, and an empty path comes back when there is none.
  std::filesystem::path OnlyFile() const {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) files.push_back(e.path());
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::filesystem::path() : files.front();
  }

  static void ExpectSame(const GlyphAtlas& a, const GlyphAtlas& b) {
    EXPECT_EQ(a.Width(), b.Width());
    EXPECT_EQ(a.Height(), b.Height());
    EXPECT_TRUE(a.Pixels() == b.Pixels());
    EXPECT_FLOAT_EQ(a.Ascent(), b.Ascent());
    EXPECT_FLOAT_EQ(a.Descent(), b.Descent());
    EXPECT_FLOAT_EQ(a.LineGap(), b.LineGap());
    EXPECT_FLOAT_EQ(a.SdfSpread(), b.SdfSpread());
    // Walks 32 to 255, then jumps to 0x2603 as one sample far outside that range; the next step,
    // 0x2604, ends the loop. That makes 225 code points.
    for (std::uint32_t cp = 32; cp <= 0x2603; cp = cp == 255 ? 0x2603 : cp + 1) {
      const GlyphAtlas::Glyph &x = a.Get(cp), &y = b.Get(cp);
      EXPECT_EQ(x.visible, y.visible) << cp;
      EXPECT_FLOAT_EQ(x.advance, y.advance) << cp;
      EXPECT_FLOAT_EQ(x.x0, y.x0) << cp;
      EXPECT_FLOAT_EQ(x.y1, y.y1) << cp;
      EXPECT_FLOAT_EQ(x.u0, y.u0) << cp;
      EXPECT_FLOAT_EQ(x.v1, y.v1) << cp;
    }
    // Kerning and a whole measured line are compared too, since equal boxes and advances would not
    // show that the pair adjustments survived the file.
    EXPECT_FLOAT_EQ(a.Kerning('A', 'V'), b.Kerning('A', 'V'));
    EXPECT_FLOAT_EQ(a.Measure("Tally Snake 2048", 40), b.Measure("Tally Snake 2048", 40));
  }
};

TEST_F(GlyphCacheTest, TheSecondStartReadsTheFirstStartsBakeAndDrawsTheSame) {
  GlyphAtlas first(kFont, 56, folder);
  EXPECT_FALSE(first.FromCache());
  // Has to be taken before the 40 pixel atlas below is made, because that one adds a second file
  // to the folder.
  const std::filesystem::path file = OnlyFile();
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(file.filename().string().rfind("glyphs-", 0), 0u);
  GlyphAtlas second(kFont, 56, folder);
  EXPECT_TRUE(second.FromCache());
  ExpectSame(first, second);
  // Another size is another atlas, in a file of its own.
  GlyphAtlas smaller(kFont, 40, folder);
  EXPECT_FALSE(smaller.FromCache());
  // Packs height and ascent into one number, so 512 and 52 would give 512052. A difference in
  // either one is normally enough to tell the atlases apart.
  EXPECT_NE(smaller.Height() * 1000 + static_cast<int>(smaller.Ascent()),
            first.Height() * 1000 + static_cast<int>(first.Ascent()));
}

TEST_F(GlyphCacheTest, ADamagedOrForeignCopyIsBakedAgainAndReplaced) {
  // Baked with no folder given, so it serves as a reference that no damaged file can have touched.
  const GlyphAtlas fresh(kFont, 20);
  struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
  };
  // The byte offsets are tied to the layout of the cache file and must move with it. XOR with a
  // non-zero mask is certain to change the key byte, and four 0x7f bytes read as a 32-bit integer
  // give 2139062143 in either byte order.
  for (const Damage& d : std::vector<Damage>{
           {"empty", [](std::string& b) { b.clear(); }},
           {"cut in the pixels", [](std::string& b) { b.resize(b.size() - 100); }},
           {"cut in the glyphs", [](std::string& b) { b.resize(200); }},
           {"another format", [](std::string& b) { b[7] = '9'; }},
           {"another key", [](std::string& b) { b[12] ^= 0x5A; }},
           {"a huge size", [](std::string& b) { b[44] = '\x7f'; b[45] = '\x7f'; b[46] = '\x7f'; b[47] = '\x7f'; }},
           {"bytes past the pixels", [](std::string& b) { b += "tail"; }}}) {
    SCOPED_TRACE(d.name);
    // Every kind of damage starts from an empty folder and a new bake, so the cases do not build
    // on each other and OnlyFile finds a single file.
    std::filesystem::remove_all(folder);
    { GlyphAtlas bake(kFont, 20, folder); }
    const std::filesystem::path file = OnlyFile();
    std::string bytes;
    {
      std::ifstream in(file, std::ios::binary);
      bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    d.apply(bytes);
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    GlyphAtlas again(kFont, 20, folder);
    EXPECT_FALSE(again.FromCache());
    // Being baked again is not enough: the result must also match the reference, so nothing read
    // from the bad copy may remain in it.
    ExpectSame(fresh, again);
    GlyphAtlas after(kFont, 20, folder);  // the bad copy was replaced by a good one
    EXPECT_TRUE(after.FromCache());
  }
}

TEST_F(GlyphCacheTest, AFolderThatCannotBeWrittenOnlyCostsTheBake) {
  {
    // A regular file in the folder's place blocks writing even for root, whom permission bits
    // would not stop.
    std::ofstream blocker(folder, std::ios::binary);  // a file where the folder should be
    blocker << "x";
  }
  GlyphAtlas atlas(kFont, 56, folder);
  EXPECT_FALSE(atlas.FromCache());
  EXPECT_GT(atlas.Width(), 0);
  std::filesystem::remove(folder);
}

}  // namespace
