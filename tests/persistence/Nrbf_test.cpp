// The data file's binary format: round trips, the formatter's layout, and refusal of
// damaged or hostile bytes with the offset of the fault.
#include "persistence/Nrbf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using V = Nrbf::Value;

// Checks the binary reader and writer against each other and against fixed byte patterns. Helpers
// build dictionaries, which are written to bytes; a test then reads them back, or damages them at
// a position found by pattern and expects a refusal. Most positions are offsets from a record's
// first byte, so a change in the written layout moves or breaks them together. Two tests flip the
// bits of a whole file one by one, to show that damage ends either in a readable dictionary or in
// a DataError.
Nrbf::Dictionary Dict(std::initializer_list<std::pair<std::string, V>> pairs) {
  Nrbf::Dictionary d;
  for (const auto& [k, v] : pairs) d.Set(k, v);
  return d;
}

// Appending instead of "k" + to_string(i) keeps GCC 12's -Wrestrict false alarm away.
std::string Key(const char* prefix, int i) {
  std::string key(prefix);
  key += std::to_string(i);
  return key;
}

// Two pairs are the fewest that show both pair forms: the first record carries the member types
// and the second refers back to it. The damage tests rely on this layout.
Nrbf::Dictionary GameKeys() { return Dict({{"gold", V::Int32(1)}, {"level", V::Int32(2)}}); }

// Every kind of value the reader takes, with keys that cross the length-prefix sizes.
Nrbf::Dictionary Rich() {
  Nrbf::Dictionary d = Dict({
      {"gold", V::Int32(std::numeric_limits<std::int32_t>::min())},
      {"level", V::Int32(std::numeric_limits<std::int32_t>::max())},
      {"name", V::String("z\xc3\xa9ro \xf0\x9f\x92\xb0")},
      {"empty", V::String("")},
      {"flag", V::Boolean(true)},
      {"nothing", V::Null()},
      {"big", V::Int64(-1234567890123LL)},
      {"ratio", V::Double(-0.125)},
      {"half", V::Single(0.5f)},
      {"byte", V::FromBits(V::Type::Byte, 200)},
      {"small", V::FromBits(V::Type::Int16, static_cast<std::uint64_t>(std::int64_t{-3}))},
      {"wide", V::FromBits(V::Type::UInt64, ~0ull)},
      {"letter", V::FromText(V::Type::Char, "\xd0\x96")},
      {"money", V::FromText(V::Type::Decimal, "12.50")},
      {"span", V::FromBits(V::Type::TimeSpan, 54000000000ull)},
  });
  // Length prefixes hold seven bits per byte, so 127 is the longest key with a one-byte prefix and
  // 128 needs two.
  d.Set(std::string(128, 'k'), V::Int32(7));
  return d;
}

// Returns the first match and throws when there is none. Tests use that as a check:
// EXPECT_NO_THROW means the pattern is present, EXPECT_THROW with logic_error that it is absent.
std::size_t Find(const Bytes& bytes, const Bytes& pattern, std::size_t from = 0) {
  auto it = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), pattern.begin(), pattern.end());
  if (it == bytes.end()) throw std::logic_error("pattern not in the test file");
  return static_cast<std::size_t>(it - bytes.begin());
}
std::size_t Find(const Bytes& bytes, std::string_view text) { return Find(bytes, Bytes(text.begin(), text.end())); }

// Overwrites four bytes in place, lowest byte first, so -4 becomes fc ff ff ff. Going through an
// unsigned type keeps the shifts of negative numbers well defined. The caller must leave four
// bytes from `at` on.
void PutI32(Bytes& bytes, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}
// The inverse of PutI32. Each byte is widened to 32 unsigned bits before the shift, because a byte
// of 0x80 or more moved up by 24 would not fit a signed int.
std::int32_t GetI32(const Bytes& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes[at + static_cast<std::size_t>(i)]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// Where things sit in a written file, found by their surrounding bytes.
const Bytes kComparerRef{0x09, 0x02, 0, 0, 0};       // the dictionary's Comparer member
// Record type 7, object id 3, a single-dimension array of rank 1. That makes ten bytes, so the
// array's length starts at +10.
const Bytes kPairArray{0x07, 0x03, 0, 0, 0, 0x00, 0x01, 0, 0, 0};
// Record type 4, a class with its member types, under object id -4.
const Bytes kFirstPair{0x04, 0xfc, 0xff, 0xff, 0xff};
// Record type 1, a class that borrows earlier metadata, under object id -6. The id of the record
// it borrows from follows at +5.
const Bytes kSecondPair{0x01, 0xfa, 0xff, 0xff, 0xff};
// The comparer's own record, which defines the object id 2 that kComparerRef points to.
const Bytes kComparerRecord{0x04, 0x02, 0, 0, 0};

}  // namespace

TEST(Nrbf, DictionariesRoundTripWithTheirTypesAndOrder) {
  Nrbf::Dictionary many;
  // The values run from -50 to 9751, so negative numbers and numbers of more than one byte are
  // both covered.
  for (int i = 0; i < 100; ++i) many.Set(Key("key", i), V::Int32(i * i - 50));
  // The keys of 127 and 16384 bytes need length prefixes of one and three bytes; two bytes reach
  // up to 16383. The other cases cover no pairs, one pair, text beyond ASCII and many pairs.
  const Nrbf::Dictionary cases[] = {
      {},
      Dict({{"gold", V::Int32(5)}}),
      GameKeys(),
      Dict({{std::string(127, 'a'), V::Int32(1)}, {std::string(16384, 'b'), V::Int32(2)}}),
      Dict({{"\xd0\xb7\xd0\xbe\xd0\xbb\xd0\xbe\xd1\x82\xd0\xbe", V::Int32(1)}, {"\xf0\x9f\x92\xb0", V::Int32(2)}}),
      many,
      Rich(),
  };
  for (const auto& d : cases) {
    const Bytes written = Nrbf::Write(d);
    const Nrbf::Dictionary read = Nrbf::Read(written);
    EXPECT_EQ(read, d) << d.Size() << " pairs";
    // Equal dictionaries could still be written differently, so the bytes are compared as well.
    EXPECT_EQ(Nrbf::Write(read), written) << "writing is stable";
  }
  // NaN is unequal to itself, so it is kept out of the table above and checked with isnan.
  const auto nan = Nrbf::Read(Nrbf::Write(Dict({{"nan", V::Double(std::numeric_limits<double>::quiet_NaN())}})));
  EXPECT_TRUE(std::isnan(nan.Find("nan")->AsDouble()));
}

TEST(Nrbf, WrittenLayoutIsTheFormattersDictionary) {
  const Bytes empty = Nrbf::Write({});
  // The header is one record byte and four 32-bit numbers, 1 + 4 * 4 = 17 bytes. The first record
  // after it therefore starts at offset 17, which the damage tests use.
  EXPECT_EQ(Bytes(empty.begin(), empty.begin() + 17),
            (Bytes{0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0, 0, 0, 0, 0}))
      << "header: root 1, header id -1, version 1.0";
  EXPECT_EQ(empty.back(), 0x0b) << "message end";
  EXPECT_NO_THROW(Find(empty, "System.Collections.Generic.Dictionary`2[[System.String, mscorlib"));
  EXPECT_NO_THROW(Find(empty, "GenericEqualityComparer`1[[System.String"));
  EXPECT_THROW(Find(empty, "KeyValuePairs"), std::logic_error) << "a fresh empty dictionary has no pairs member";
  // The reference to the comparer takes five bytes, one for the record type and four for the id,
  // and HashSize follows it directly.
  EXPECT_EQ(GetI32(empty, Find(empty, kComparerRef) + 5), 0) << "HashSize of an empty dictionary";

  const Bytes game = Nrbf::Write(GameKeys());
  EXPECT_NO_THROW(Find(game, "KeyValuePairs"));
  EXPECT_EQ(GetI32(game, Find(game, kPairArray) + 10), 2) << "one array of both pairs";
  EXPECT_NO_THROW(Find(game, kFirstPair)) << "the first pair carries the member types";
  EXPECT_EQ(GetI32(game, Find(game, kSecondPair) + 5), -4) << "the second pair reuses the first one's metadata";
  // "gold" as an object string, then its value as a boxed Int32.
  EXPECT_NO_THROW(Find(game, Bytes{0x06, 0x05, 0, 0, 0, 4, 'g', 'o', 'l', 'd', 0x08, 0x08, 1, 0, 0, 0}));
}

// HashSize is the bucket count a .NET dictionary reaches when pairs are added one at a time. A
// full table doubles and takes the next prime from a fixed list: the fourth pair turns 3 into 6
// and then 7, the eighth turns 7 into 14 and then 17, the eighteenth turns 17 into 34 and then 37.
TEST(Nrbf, HashSizeFollowsTheDictionarysGrowth) {
  struct Case {
    int count;
    std::int32_t hashSize;
  } cases[] = {{1, 3}, {3, 3}, {4, 7}, {7, 7}, {8, 17}, {17, 17}, {18, 37}, {100, 197}};
  for (const Case& c : cases) {
    Nrbf::Dictionary d;
    for (int i = 0; i < c.count; ++i) d.Set(Key("k", i), V::Int32(i));
    const Bytes bytes = Nrbf::Write(d);
    EXPECT_EQ(GetI32(bytes, Find(bytes, kComparerRef) + 5), c.hashSize) << c.count << " pairs";
    // Version is the 32-bit member just before the comparer reference, hence -4. It equals the
    // number of pairs, as if each had been added once.
    EXPECT_EQ(GetI32(bytes, Find(bytes, kComparerRef) - 4), c.count) << "Version";
  }
}

TEST(Nrbf, DamagedBytesAreRefusedWithTheOffsetOfTheFault) {
  const Bytes game = Nrbf::Write(GameKeys());
  // The fixed offsets follow from the layout. Byte 9 is the major version, after the record byte,
  // the root id and the header id. Byte 22 starts the root class name's length prefix: 17 for the
  // header, 1 for the record type, 4 for the object id. The prefix ff 7f stands for 127 + 127 *
  // 128 = 16383 and takes two bytes, so the text that runs out starts at 24.
  struct Case {
    const char* what;
    // Each function damages a copy of the file and reports where the fault should be found. For
    // the member count that is 5 bytes of type and id, 2 of length prefix and 228 of class name
    // past the first pair. The prefix has two bytes because 228 is more than 127.
    std::function<Bytes(std::size_t&)> make;  // sets the expected offset
    // The offset names the start of the faulty item, which need not be the changed byte. A bad
    // second byte in "gold" is reported at the key's first byte, and a HashSize of 0 at 17, where
    // the dictionary's record begins.
    const char* message;
  } cases[] = {
      {"no data", [&](std::size_t& at) { at = 0; return Bytes{}; }, "empty"},
      {"no header", [&](std::size_t& at) { Bytes b = game; b[0] = 0x05; at = 0; return b; }, "serialization header"},
      {"version 2.0", [&](std::size_t& at) { Bytes b = game; b[9] = 2; at = 9; return b; }, "format version 2.0"},
      {"length prefix over five bytes",
       [&](std::size_t& at) { Bytes b = game; std::memset(&b[22], 0xff, 4); b[26] = 0x7f; at = 22; return b; },
       "out of range"},
      {"string longer than the data",
       [&](std::size_t& at) { Bytes b = game; b[22] = 0xff; b[23] = 0x7f; at = 24; return b; }, "ends inside a class name"},
      {"array length beyond the data",
       [&](std::size_t& at) { Bytes b = game; at = Find(b, kPairArray) + 10; PutI32(b, at, 0x7fffffff); return b; },
       "cannot fit"},
      {"negative array length",
       [&](std::size_t& at) { Bytes b = game; at = Find(b, kPairArray) + 10; PutI32(b, at, -1); return b; }, "negative"},
      {"member count beyond the data",
       [&](std::size_t& at) { Bytes b = game; at = Find(b, kFirstPair) + 5 + 2 + 228; PutI32(b, at, 0x7fffffff); return b; },
       "member count"},
      {"metadata of an object never seen",
       [&](std::size_t& at) { Bytes b = game; at = Find(b, kSecondPair) + 5; PutI32(b, at, -99); return b; },
       "no earlier record"},
      {"reference to a missing object",
       [&](std::size_t& at) { Bytes b = game; at = Find(b, kComparerRef); b[at + 1] = 99; return b; }, "object 99"},
      {"an object id defined twice",
       [&](std::size_t& at) { Bytes b = game; at = Find(b, kComparerRecord); b[at + 1] = 1; return b; }, "defined twice"},
      {"a HashSize of 0 with pairs",
       [&](std::size_t& at) { Bytes b = game; PutI32(b, Find(b, kComparerRef) + 5, 0); at = 17; return b; }, "HashSize of 0"},
      {"a null pair",
       [&](std::size_t& at) {
         // Cuts the file where the second pair begins and puts a null record and the message end
         // there. The array still announces two pairs, so the reader meets the null as the second.
         at = Find(game, kSecondPair);
         Bytes b(game.begin(), game.begin() + static_cast<std::ptrdiff_t>(at));
         b.push_back(0x0a);
         b.push_back(0x0b);
         return b;
       },
       "pair is null"},
      {"invalid UTF-8 in a key",
       [&](std::size_t& at) { Bytes b = game; const std::size_t key = Find(b, "gold"); b[key + 1] = 0xff; at = key; return b; },
       "not valid UTF-8"},
      {"bytes after the end", [&](std::size_t& at) { Bytes b = game; b.push_back(0); at = game.size(); return b; },
       "follow the end"},
      {"unknown record", [&](std::size_t& at) { Bytes b = game; at = b.size() - 1; b[at] = 0x63; return b; },
       "record type 99"},
  };
  for (const Case& c : cases) {
    std::size_t expectedOffset = 0;
    const Bytes bytes = c.make(expectedOffset);
    try {
      Nrbf::Read(bytes);
      ADD_FAILURE() << c.what << ": read without complaint";
    } catch (const Nrbf::FormatError& e) {
      EXPECT_EQ(e.Offset(), expectedOffset) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
      // The offset has to appear in the text too, since a caller that only prints the message
      // would otherwise lose it.
      EXPECT_NE(std::string(e.what()).find(std::string("offset ") += std::to_string(expectedOffset)), std::string::npos) << e.what();
    }
  }
}

TEST(Nrbf, DuplicateKeysAreRefused) {
  // Dict cannot hold one key twice, as Set would replace the first value. The file is written with
  // "golx" and turned into a duplicate by changing one letter, which keeps the lengths right.
  Bytes b = Nrbf::Write(Dict({{"gold", V::Int32(1)}, {"golx", V::Int32(2)}}));
  const std::size_t at = Find(b, "golx");
  b[at + 3] = 'd';
  try {
    Nrbf::Read(b);
    ADD_FAILURE() << "read";
  } catch (const Nrbf::FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("\"gold\" occurs twice"), std::string::npos) << e.what();
    // The text is preceded by one byte of length prefix, and that by five bytes of record type and
    // object id, so the record starts at `at` - 6.
    EXPECT_EQ(e.Offset(), at - 5 - 1) << "the key's record";
  }
}

TEST(Nrbf, ARootOfAnotherTypeIsATypeError) {
  Bytes b = Nrbf::Write(GameKeys());
  const std::size_t at = Find(b, "System.Object");
  // The replacement has the same 13 characters, so every length and offset stays valid and the
  // refusal can only be about the type.
  std::memcpy(&b[at], "System.Double", 13);  // Dictionary<string, double>
  try {
    Nrbf::Read(b);
    ADD_FAILURE() << "read";
  } catch (const Nrbf::TypeError& e) {
    EXPECT_NE(std::string(e.what()).find("not a Dictionary<string, object>"), std::string::npos) << e.what();
  }
}

TEST(Nrbf, EveryTruncationIsRefused) {
  const Bytes full = Nrbf::Write(Rich());
  // Runs over every proper prefix, from no bytes to all but the last. Even the last cut must fail,
  // because it takes off the message end.
  for (std::size_t n = 0; n < full.size(); ++n) {
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(Nrbf::Read(cut), Nrbf::FormatError) << "cut at " << n;
  }
}

TEST(Nrbf, EverySingleBitFlipIsReadOrRefusedCleanly) {
  const Bytes full = Nrbf::Write(Rich());
  int read = 0, refused = 0;
  for (std::size_t i = 0; i < full.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes flipped = full;
      // Flips exactly one bit of a fresh copy, so damage does not add up from one round to the
      // next.
      flipped[i] ^= static_cast<std::uint8_t>(1u << bit);
      try {
        const Nrbf::Dictionary d = Nrbf::Read(flipped);
        // A comparer class the reader does not know is kept as Other instead of being refused.
        if (d.GetComparer() == Nrbf::Dictionary::Comparer::Other) {
          // A flip in the comparer's class name: readable, but never written back with
          // a comparer it does not have.
          EXPECT_THROW(Nrbf::Write(d), std::invalid_argument) << "byte " << i << " bit " << bit;
          ++read;
          continue;
        }
        // The flipped bytes need not be reproduced; what was read must only survive being written
        // and read again. An exception from Write is not a DataError, so it would fail the test.
        ASSERT_EQ(Nrbf::Read(Nrbf::Write(d)), d) << "byte " << i << " bit " << bit;
        ++read;
      } catch (const DataError&) {
        ++refused;
      }
    }
  }
  // Flips inside values and key text read as other values; flips in the structure do not.
  EXPECT_GT(read, 100);
  // The two lower bounds show that the loop met both outcomes; a reader that refused everything,
  // or took everything, would fail one of them.
  EXPECT_GT(refused, 1000);
}

TEST(Nrbf, ValuesAnswerOnlyToTheirOwnType) {
  EXPECT_EQ(V::Int32(-7).AsInt32(), -7);
  EXPECT_EQ(V::String("x").AsString(), "x");
  EXPECT_TRUE(V().IsNull());
  try {
    (void)V::String("5").AsInt32();
    ADD_FAILURE() << "a string read as an integer";
  } catch (const Nrbf::TypeError& e) {
    EXPECT_NE(std::string(e.what()).find("String, not Int32"), std::string::npos) << e.what();
  }
  // The number 5 would fit into 32 bits, but the type decides, not the value.
  EXPECT_THROW((void)V::Int64(5).AsInt32(), Nrbf::TypeError) << "no silent narrowing";
  EXPECT_THROW((void)V::Boolean(true).AsInt32(), Nrbf::TypeError);
  // FromBits takes types that are held as bits and FromText those held as text. The wrong pairing
  // is refused at once, before a value exists.
  EXPECT_THROW(V::FromBits(V::Type::String, 0), std::invalid_argument);
  EXPECT_THROW(V::FromText(V::Type::Int32, "1"), std::invalid_argument);
}

TEST(Nrbf, SettingAKeyAgainReplacesItInPlace) {
  Nrbf::Dictionary d = Dict({{"a", V::Int32(1)}, {"b", V::Int32(2)}, {"c", V::Int32(3)}});
  d.Set("b", V::String("two"));
  ASSERT_EQ(d.Size(), 3u);
  // The key keeps its place in the order although the new value has another type.
  EXPECT_EQ(d.Entries()[1].first, "b");
  EXPECT_EQ(d.Find("b")->AsString(), "two");
  EXPECT_TRUE(d.Remove("a"));
  // Removing a key that is not there returns false and does not throw.
  EXPECT_FALSE(d.Remove("a"));
  EXPECT_EQ(d.Entries().front().first, "b");
  EXPECT_EQ(d.Find("A"), nullptr) << "keys compare by their bytes";
}

// A Char has to be exactly one UTF-16 unit: the character of four UTF-8 bytes needs two units,
// while one of three bytes still fits. Building these values does not fail; the table is filled
// outside EXPECT_THROW, so the check must come from Write.
TEST(Nrbf, TextThatCouldNotBeReadBackIsNeverWritten) {
  struct Case {
    const char* what;
    Nrbf::Dictionary d;
  } cases[] = {
      {"a key cut inside a character", Dict({{"gold\xd0", V::Int32(1)}})},
      {"a string value with a stray byte", Dict({{"name", V::String("\xff")}})},
      {"a Char of two characters", Dict({{"c", V::FromText(V::Type::Char, "ab")}})},
      {"a Char beyond one UTF-16 unit", Dict({{"c", V::FromText(V::Type::Char, "\xf0\x9f\x92\xb0")}})},
      {"an empty Char", Dict({{"c", V::FromText(V::Type::Char, "")}})},
  };
  for (const Case& c : cases) EXPECT_THROW(Nrbf::Write(c.d), std::invalid_argument) << c.what;
  EXPECT_NO_THROW(Nrbf::Write(Dict({{"c", V::FromText(V::Type::Char, "\xe2\x82\xac")}}))) << "a three-byte Char is fine";
}

// --- arrays, nested dictionaries, comparers ---------------------------------------------

namespace {

// A store with every container the formatter writes for a Dictionary<string, object>.
Nrbf::Dictionary Containers() {
  Nrbf::Dictionary inner = Dict({{"k", V::Int32(1)}, {"list", V::ArrayOf(V::Type::Int32, {V::Int32(7), V::Int32(8)})}});
  Nrbf::Dictionary caseless;
  // The comparer is set while the dictionary is still empty, so its key goes in under the caseless
  // rule.
  caseless.SetComparer(Nrbf::Dictionary::Comparer::OrdinalIgnoreCase);
  caseless.Set("Gold", V::Int32(5));
  return Dict({
      {"ints", V::ArrayOf(V::Type::Int32, {V::Int32(1), V::Int32(-2), V::Int32(2147483647)})},
      {"bytes", V::ArrayOf(V::Type::Byte, {V::FromBits(V::Type::Byte, 0), V::FromBits(V::Type::Byte, 255)})},
      {"empty", V::ArrayOf(V::Type::Double, {})},
      {"chars", V::ArrayOf(V::Type::Char, {V::FromText(V::Type::Char, "a"), V::FromText(V::Type::Char, "\xd0\x96")})},
      {"strings", V::StringArray({V::String("x"), V::Null(), V::String("")})},
      {"in", V::Nested(inner)},
      {"caseless", V::Nested(caseless)},
      {"nothing", V::Nested({})},
      {"gold", V::Int32(5)},
  });
}

// Wraps the leaf once per level, so a depth of 2 gives down, down, leaf and three dictionaries in
// all. The leaf stores the depth, which makes trees of different depth differ in content too.
Nrbf::Dictionary NestedDeep(int depth) {
  Nrbf::Dictionary d = Dict({{"leaf", V::Int32(depth)}});
  for (int i = 0; i < depth; ++i) d = Dict({{"down", V::Nested(d)}});
  return d;
}

// Index of the last occurrence of `pattern` in `bytes`.
std::size_t Last(const Bytes& bytes, const Bytes& pattern) {
  auto it = std::find_end(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
  EXPECT_NE(it, bytes.end());
  return static_cast<std::size_t>(it - bytes.begin());
}

}  // namespace

TEST(Nrbf, ArraysNestedDictionariesAndComparersRoundTrip) {
  const Nrbf::Dictionary d = Containers();
  const Nrbf::Dictionary back = Nrbf::Read(Nrbf::Write(d));
  EXPECT_EQ(back, d);
  EXPECT_EQ(back.Find("ints")->Items()[2].AsInt32(), 2147483647);
  // A null inside a string array stays a null and does not turn into the empty string, which the
  // same array also holds.
  EXPECT_EQ(back.Find("strings")->Items()[1].GetType(), V::Type::Null);
  EXPECT_EQ(back.Find("in")->AsDictionary().Find("list")->Items()[1].AsInt32(), 8);
  EXPECT_EQ(back.Find("caseless")->AsDictionary().GetComparer(), Nrbf::Dictionary::Comparer::OrdinalIgnoreCase);
  EXPECT_FALSE(back == Dict({})) << "containers compare by contents";

  Nrbf::Dictionary ordinal = GameKeys();
  // Here the comparer is changed after the pairs are in, which Ordinal allows.
  ordinal.SetComparer(Nrbf::Dictionary::Comparer::Ordinal);
  EXPECT_EQ(Nrbf::Read(Nrbf::Write(ordinal)).GetComparer(), Nrbf::Dictionary::Comparer::Ordinal);
  // The deepest nesting that is still accepted; one level more is refused by the writer in a later
  // test.
  EXPECT_EQ(Nrbf::Read(Nrbf::Write(NestedDeep(Nrbf::kMaxDepth))), NestedDeep(Nrbf::kMaxDepth));
}

TEST(Nrbf, ACaseInsensitiveStoreSetsTheKeyItAlreadyHas) {
  Nrbf::Dictionary d;
  d.SetComparer(Nrbf::Dictionary::Comparer::OrdinalIgnoreCase);
  d.Set("Gold", V::Int32(5));
  // Finds "Gold" under the caseless rule and replaces only its value, so there is still one pair.
  d.Set("gold", V::Int32(6));
  ASSERT_EQ(d.Size(), 1u);
  EXPECT_EQ(d.Entries()[0].first, "Gold") << "the stored key keeps its spelling";
  EXPECT_EQ(d.Find("GOLD")->AsInt32(), 6);
  // Caseless matching is offered for ASCII keys alone, so a key with other letters is refused
  // instead of being compared by a rule that might not fit.
  EXPECT_THROW(d.Set("\xc3\xa9t\xc3\xa9", V::Int32(1)), std::invalid_argument) << "case rules beyond ASCII";
  EXPECT_TRUE(d.Remove("gOLD"));

  Nrbf::Dictionary exact = Dict({{"Gold", V::Int32(5)}});
  exact.Set("gold", V::Int32(6));
  EXPECT_EQ(exact.Size(), 2u) << "the default comparer is ordinal";
}

TEST(Nrbf, HostileContainersAreRefused) {
  // A primitive array longer than the bytes left.
  Bytes ints = Nrbf::Write(Dict({{"ints", V::ArrayOf(V::Type::Int32, {V::Int32(1)})}}));
  const std::size_t at = Last(ints, {15, 6, 0, 0, 0});  // ArraySinglePrimitive, id 6
  // The length follows five bytes of record type and object id. These bytes are 2147483647, lowest
  // byte first, for an array that holds one number.
  ints[at + 5] = 0xff, ints[at + 6] = 0xff, ints[at + 7] = 0xff, ints[at + 8] = 0x7f;
  EXPECT_THROW(Nrbf::Read(ints), Nrbf::FormatError);

  // A run of nulls longer than its string array.
  Bytes strings = Nrbf::Write(Dict({{"s", V::StringArray({V::Null(), V::Null()})}}));
  const std::size_t array = Last(strings, {17, 6, 0, 0, 0});  // ArraySingleString, id 6
  // Keeps the nine bytes of record type, id and length, so the array still announces two strings,
  // and drops its elements. The null run that replaces them claims five.
  strings.resize(array + 9);
  strings.insert(strings.end(), {13, 5, 11});  // ObjectNullMultiple256 of 5, message end
  try {
    (void)Nrbf::Read(strings);
    ADD_FAILURE() << "a run of nulls past the array's end was read";
  } catch (const Nrbf::FormatError& e) {
    // The fault is reported at the null-run record, which starts right after those nine bytes.
    EXPECT_EQ(e.Offset(), array + 9) << e.what();
  }

  // A nested dictionary that contains itself: the depth limit stops it.
  const Nrbf::Dictionary twoLevels = Dict({{"a", V::Nested(Dict({{"b", V::Nested({})}}))}});
  Bytes cycle = Nrbf::Write(twoLevels);
  // Ids are stored lowest byte first, so changing the byte after the record type is enough to
  // point the reference elsewhere.
  const std::size_t inner = Last(cycle, {9, 10, 0, 0, 0});  // the inner value's reference to object 10
  cycle[inner + 1] = 6;                                      // now to its own dictionary, object 6
  try {
    (void)Nrbf::Read(cycle);
    ADD_FAILURE() << "a dictionary containing itself was read";
  } catch (const Nrbf::FormatError& e) {
    // Object 6 exists, so the reference itself is valid. Only the depth count ends the descent,
    // which would otherwise never finish.
    EXPECT_NE(std::string(e.what()).find("nest more than 16 deep"), std::string::npos) << e.what();
  }

  EXPECT_THROW(Nrbf::Write(NestedDeep(Nrbf::kMaxDepth + 1)), std::invalid_argument) << "the writer refuses it too";
}

TEST(Nrbf, EveryBitFlipOfAStoreOfContainersIsReadOrRefusedCleanly) {
  const Bytes full = Nrbf::Write(Containers());
  int read = 0, refused = 0;
  for (std::size_t i = 0; i < full.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes flipped = full;
      flipped[i] ^= static_cast<std::uint8_t>(1u << bit);
      try {
        const Nrbf::Dictionary d = Nrbf::Read(flipped);
        // Counted before any of the checks below, so dictionaries that cannot be written back
        // still count as read.
        ++read;
        if (d.GetComparer() == Nrbf::Dictionary::Comparer::Other) continue;
        Bytes again;
        // Unlike the earlier bit-flip test, this store has dictionaries inside it. The check above
        // sees only the root's comparer, so Write may still refuse a nested one, and that is an
        // accepted outcome.
        try {
          again = Nrbf::Write(d);
        } catch (const std::invalid_argument&) {
          continue;  // a nested comparer turned into one we cannot write
        }
        ASSERT_EQ(Nrbf::Read(again), d) << "byte " << i << " bit " << bit;
      } catch (const DataError&) {
        ++refused;
      }
    }
  }
  EXPECT_GT(read, 100);
  EXPECT_GT(refused, 1000);
}

TEST(Nrbf, AFourByteCharIsRefusedAsTheWriterRefusesIt) {
  Bytes bytes = Nrbf::Write(Dict({{"c", V::FromText(V::Type::Char, "\xe2\x82\xac")}}));
  const std::size_t at = Last(bytes, {0xe2, 0x82, 0xac});
  // A Char is stored without a length prefix, so three bytes can be swapped for four and the rest
  // of the file still lines up.
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at) + 3);
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), {0xf0, 0x9f, 0x92, 0xb0});
  try {
    (void)Nrbf::Read(bytes);
    ADD_FAILURE() << "a Char of two UTF-16 units was read";
  } catch (const Nrbf::FormatError& e) {
    // The offset is that of the type byte, which stands between the record byte and the value, as
    // in the boxed Int32 of the layout test.
    EXPECT_EQ(e.Offset(), at - 1) << e.what();
  }
}
