// The library stand-ins the browser build uses, held to the desktop's standard library:
// what one writes the other reads back to the same float, and the parser stops and fails
// where std::from_chars does.
#include "platform/base/Compat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

// The writers add no terminator, so the string is cut at the end they return.
std::string Written(float value, bool fallback) {
  char buffer[64];
  auto [end, ec] = fallback ? compat::FloatToCharsFallback(buffer, buffer + sizeof buffer, value)
                            : std::to_chars(buffer, buffer + sizeof buffer, value);
  EXPECT_EQ(ec, std::errc());
  return std::string(buffer, end);
}

// Demands that the whole text is used, so a number with stray characters behind it fails too. The
// checks are EXPECT because ASSERT needs a function that returns void.
float ReadBack(const std::string& text) {
  float out = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  EXPECT_EQ(ec, std::errc()) << text;
  EXPECT_EQ(end, text.data() + text.size()) << text;
  return out;
}

}  // namespace

TEST(CompatFloatText, TheFallbackWritesTheShortestTextForTheValuesTheGameWrites) {
  struct Case {
    float value;
    const char* text;
  };
  for (const Case& c : {Case{0.25f, "0.25"}, Case{1.0f / 60.0f, "0.016666668"}, Case{-3.5f, "-3.5"},
                        Case{0.1f, "0.1"}, Case{1e-5f, "1e-05"}, Case{123.456f, "123.456"}, Case{0.0f, "0"}})
    EXPECT_EQ(Written(c.value, true), c.text) << c.value;
}

TEST(CompatFloatText, EveryFloatTheFallbackWritesReadsBackExactly) {
  // A walk over the bit patterns: every exponent, many mantissas, both signs.
  int checked = 0;
  // The step is 53477 + 17 = 53494, far less than the 8388608 patterns of one exponent, so no
  // exponent is skipped. The bound is the pattern of infinity, which leaves out infinities and
  // NaNs. The 39988 patterns with two signs give 79976 checks, hence the 70000 below.
  for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 0x7f800000u / 40000 + 17) {
    for (const std::uint32_t sign : {0u, 0x80000000u}) {
      const float value = compat::BitCast<float>(bits | sign);
      const std::string text = Written(value, true);
      // Compared as bits, because 0.0f == -0.0f holds and would hide a lost sign.
      ASSERT_EQ(compat::BitCast<std::uint32_t>(ReadBack(text)), bits | sign) << text;
      ASSERT_LE(text.size(), Written(value, false).size() + 4) << text << " against " << Written(value, false);
      ++checked;
    }
  }
  EXPECT_GT(checked, 70000);
}

TEST(CompatFloatText, ABufferTooSmallIsRefusedAsTheLibraryRefusesIt) {
  char buffer[3];
  auto [end, ec] = compat::FloatToCharsFallback(buffer, buffer + sizeof buffer, 0.125f);
  EXPECT_EQ(ec, std::errc::value_too_large);
  EXPECT_EQ(end, buffer + sizeof buffer);
}

TEST(CompatFloatParse, TheFallbackStopsAndFailsWhereTheLibraryDoes) {
  // std::from_chars takes no leading space or plus, reads 0x10 as 0 and 1e as 1, stopping at the
  // letter, and reports 1e999 as out of range.
  for (const std::string_view text : {"0.25", "-3.5", "1e-05", "12abc", "3.", ".5", " 1", "+1", "", "-", "abc",
                                      "0x10", "1e", "1e+", "nan", "inf", "-inf", "1e999", "1e-40", "1e-50", "7.5 2"}) {
    float mine = -7, theirs = -7;
    const auto a = compat::FloatFromCharsFallback(text.data(), text.data() + text.size(), mine);
    const auto b = std::from_chars(text.data(), text.data() + text.size(), theirs);
    EXPECT_EQ(a.ec, b.ec) << '"' << text << '"';
    EXPECT_EQ(a.ptr - text.data(), b.ptr - text.data()) << '"' << text << '"';
    // NaN is left out because it never equals itself.
    if (b.ec == std::errc() && !std::isnan(theirs)) {
      EXPECT_EQ(mine, theirs) << '"' << text << '"';
    }
    if (b.ec != std::errc()) {
      EXPECT_EQ(mine, -7) << "a failed parse leaves the value alone: \"" << text << '"';
    }
  }
}

TEST(CompatFloatParse, AParseStopsAtTheEndItIsGivenNotAtTheTerminator) {
  const std::string_view text = "2.75";
  float value = 0;
  // Only the characters 2.7 are in range; a parser that ran on to the terminator would give 2.75.
  const auto r = compat::FloatFromCharsFallback(text.data(), text.data() + 3, value);
  EXPECT_EQ(r.ec, std::errc());
  EXPECT_EQ(r.ptr, text.data() + 3);
  EXPECT_EQ(value, 2.7f);
}

TEST(CompatBitCast, KeepsEveryBit) {
  // 1.0f has a zero mantissa and the stored exponent 127, which gives 0x3f800000; in -2.0 below,
  // the sign bit and the stored exponent 1024 give the leading c00.
  EXPECT_EQ(compat::BitCast<std::uint32_t>(1.0f), 0x3f800000u);
  EXPECT_EQ(compat::BitCast<std::uint64_t>(-2.0), 0xc000000000000000ull);
  EXPECT_EQ(compat::BitCast<double>(0x3ff8000000000000ull), 1.5);
}
