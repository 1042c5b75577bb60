// The [MS-NRBF] reader and writer. The reader is a flat pass over the records into a
// table of objects by id, then a resolution step that checks the table has the shape of
// a Dictionary<string, object>. The nesting inside a record (pairs inline in their array,
// strings inline in their pair) is handled by fixed loops; the only recursion is the
// resolution of nested dictionaries, cut off at kMaxDepth.
#include "persistence/Nrbf.h"

#include "platform/base/Compat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

// [SECTION] type names the formatter writes -----------------------------------------

constexpr std::string_view kCoreLib = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
// These names are built when the program starts, each from the ones above it, so their order in
// the file matters. The reader compares the dictionary, pair and comparer names character by
// character with the names in the data, and the writer emits the same strings. A changed space or
// comma would make existing files unreadable.
const std::string kStringArg = "[System.String, " + std::string(kCoreLib) + "]";
const std::string kObjectArg = "[System.Object, " + std::string(kCoreLib) + "]";
const std::string kDictionaryName = "System.Collections.Generic.Dictionary`2[" + kStringArg + "," + kObjectArg + "]";
const std::string kComparerName = "System.Collections.Generic.GenericEqualityComparer`1[" + kStringArg + "]";
const std::string kPairName = "System.Collections.Generic.KeyValuePair`2[" + kStringArg + "," + kObjectArg + "]";
// This name is what the writer declares for the KeyValuePairs member. The reader keeps no check on
// that declaration; it tests the array record's own element class against kPairName instead.
const std::string kPairArrayName = kPairName + "[]";
// The class behind StringComparer.Ordinal and OrdinalIgnoreCase, with its one member.
const std::string kOrdinalComparerName = "System.OrdinalComparer";
const std::string kIgnoreCaseMember = "_ignoreCase";

// The bucket counts a Dictionary grows through as pairs are added; the formatter stores
// the current one as HashSize. Any positive size reads back, these match the original.
constexpr std::array<std::int32_t, 21> kHashSizes{3,      7,      17,     37,      89,      197,     431,
                                                  919,    1931,   4049,   8419,    17519,   36353,   75431,
                                                  156437, 324449, 672827, 1395263, 2893249, 5999471, 11998949};

// The values are the bytes stored in the file, so they must not be renumbered. Records that the
// reader does not accept are named too, so that RefuseRecord can say what was found.
enum Record : std::uint8_t {
  kHeader = 0,
  kClassWithId = 1,
  kSystemClassWithMembers = 2,
  kClassWithMembers = 3,
  kSystemClassWithMembersAndTypes = 4,
  kClassWithMembersAndTypes = 5,
  kBinaryObjectString = 6,
  kBinaryArray = 7,
  kMemberPrimitiveTyped = 8,
  kMemberReference = 9,
  kObjectNull = 10,
  kMessageEnd = 11,
  kBinaryLibrary = 12,
  kObjectNullMultiple256 = 13,
  kObjectNullMultiple = 14,
  kArraySinglePrimitive = 15,
  kArraySingleObject = 16,
  kArraySingleString = 17,
};

// One such byte per member says how the member is declared. ReadClassHead takes kBtPrimitiveArray
// as the highest valid value, so the range check there depends on it staying the largest.
enum BinaryType : std::uint8_t {
  kBtPrimitive = 0,
  kBtString = 1,
  kBtObject = 2,
  kBtSystemClass = 3,
  kBtClass = 4,
  kBtObjectArray = 5,
  kBtStringArray = 6,
  kBtPrimitiveArray = 7,
};

using Type = Nrbf::Value::Type;

// Code 4 is unassigned in the format, and the codes above 16 stand for null and string, which have
// no inline primitive form. ReadPrimitive casts an accepted code straight to Type, so the enum
// values of Type must equal the codes in the file.
bool IsValuePrimitive(std::uint8_t t) { return t >= 1 && t <= 16 && t != 4; }

// Digits are taken from the low end and put in front: 26 gives "a", then "1", hence "0x1a". The
// loop tests after the first digit, so 0 comes out as "0x0" and not as a bare prefix.
std::string Hex(std::size_t v) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), digits[v & 15]);
    v >>= 4;
  } while (v);
  return "0x" + out;
}

// Checks that `s` is well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool ValidUtf8(std::string_view s) {
  // Each turn starts at a lead byte, which fixes the number of continuation bytes and the first
  // payload bits. For C3 A9 the lead leaves 3, and 3 shifted by six bits plus 29 hex gives code
  // point E9 hex.
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      // What arrives here is a continuation byte without a lead (80 to BF hex) or a byte from F8
      // hex up, neither of which can start a character.
      return false;
    }
    // i + extra is the index of the last continuation byte, so it must lie inside the text. A
    // two-byte lead in the final position fails here, before the loop would read past the end.
    if (i + static_cast<std::size_t>(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // The table is indexed by the number of continuation bytes and holds the smallest code point
    // that needs that length. C0 80 decodes to 0, below 80 hex for one extra byte, and is refused
    // as overlong.
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

// A Char of the format is one UTF-16 unit: one code point below U+10000, 1 to 3 bytes.
bool OneUtf16Unit(std::string_view s) {
  // The empty text must be refused before s[0] is read. Once the text is known to be well formed,
  // the lead byte gives the true length, so "ab" fails because its first character takes one byte
  // of the two.
  if (s.empty() || !ValidUtf8(s)) return false;
  const auto lead = static_cast<unsigned char>(s[0]);
  const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
  return length == s.size() && length <= 3;
}

// [SECTION] reading ---------------------------------------------------------------------

// A member's declared type: the binary type and, for primitives, the primitive type;
// for classes the class name.
struct MemberType {
  // ReadLeaf decides by the binary type and the primitive type. The class name is read to get past
  // it in the data but is not compared with anything later.
  std::uint8_t binaryType = kBtObject;
  std::uint8_t primitive = 0;
  std::string className;
};

// The two vectors run in parallel and have the same length. One ClassInfo serves all objects whose
// records refer to its metadata, so an object stores an index to it and not a copy.
struct ClassInfo {
  std::string name;
  std::vector<std::string> memberNames;
  std::vector<MemberType> memberTypes;
};

// One member value or array element before resolution.
struct Slot {
  // A string written inline is registered as an object of its own and becomes kRef here, so
  // resolution treats inline and referenced strings alike. The value and ref fields count only for
  // the matching kind; offset is kept for error messages.
  enum Kind : std::uint8_t { kPrimitive, kNull, kRef } kind = kNull;
  Nrbf::Value primitive;
  std::int32_t ref = 0;
  std::size_t offset = 0;
};

// One struct serves all kinds, and the kind says which fields hold something. Only kClass objects
// may be handed to Member, which uses classIndex to pair names with the slots.
struct Obj {
  enum Kind : std::uint8_t { kClass, kString, kArray, kPrimitiveArray, kStringArray } kind = kClass;
  std::size_t offset = 0;
  std::size_t classIndex = 0;   // kClass: into Parser::_classes
  std::vector<Slot> members;    // kClass: in member order; the arrays: the elements
  std::string text;             // kString
  std::string elementClass;     // kArray: class name of the elements
  std::uint8_t primitive = 0;   // kPrimitiveArray: the element type
};

// The fewest bytes one element of a primitive array takes.
std::size_t PrimitiveBytes(std::uint8_t primitive) {
  // This lower bound lets an array length be refused before memory is reserved for it. For Char
  // and Decimal it is below the real size of some elements, so the check stays lenient and the
  // reads themselves find a shortage.
  switch (static_cast<Type>(primitive)) {
    case Type::Int16:
    case Type::UInt16: return 2;
    case Type::Int32:
    case Type::UInt32:
    case Type::Single: return 4;
    case Type::Int64:
    case Type::UInt64:
    case Type::Double:
    case Type::TimeSpan:
    case Type::DateTime: return 8;
    default: return 1;  // Boolean, Byte, SByte; Char and Decimal take at least one
  }
}

// An instance is good for one Parse call, since the position and the tables are not reset. It
// holds a view of the bytes, which must outlive it. The position never passes the end of the data,
// so subtracting it from the size cannot wrap around.
class Parser {
 public:
  explicit Parser(std::span<const std::uint8_t> data) : _data(data) {}

  Nrbf::Dictionary Parse() {
    ReadHeader();
    // The loop ends by the end record or by an exception. The switch leaves unknown and
    // unsupported records to RefuseRecord, which does not return.
    for (;;) {
      const std::size_t at = _pos;
      const std::uint8_t record = U8("a record type");
      switch (record) {
        case kMessageEnd:
          // The end record must be the last byte. Extra bytes are refused and not ignored, so two
          // files run together do not pass as the first one.
          if (_pos != _data.size())
            Fail(_pos, std::to_string(_data.size() - _pos) + " bytes follow the end of the message");
          // Resolution waits for the whole table because references may point forward: GraphWriter
          // puts nested dictionaries and arrays after the pairs that refer to them.
          return Resolve();
        case kBinaryLibrary:
          ReadLibrary();
          break;
        case kClassWithId:
        case kSystemClassWithMembersAndTypes:
        case kClassWithMembersAndTypes:
          ReadClass(record, at);
          break;
        case kBinaryObjectString:
          ReadString(at);
          break;
        case kBinaryArray:
          ReadArray(at);
          break;
        case kArraySinglePrimitive:
          ReadPrimitiveArray(at);
          break;
        case kArraySingleString:
          ReadStringArray(at);
          break;
        case kArraySingleObject:
          // Reading the id first lets CheckRoot report an array as the root with a TypeError. An
          // array elsewhere gets the format error that follows.
          CheckRoot(I32("an array record"), "an array");
          Fail(at, "an array of objects; the data file holds only arrays of primitives and of strings");
        default:
          RefuseRecord(record, at, "at the top level");
      }
    }
  }

 private:
  [[noreturn]] void Fail(std::size_t at, const std::string& what) const { throw Nrbf::FormatError(at, what); }

  // The test compares n with the bytes left and does not add n to the position, so a huge n cannot
  // overflow the sum and slip through.
  void Need(std::size_t n, const char* what) const {
    if (_data.size() - _pos < n)
      Fail(_pos, std::string("the data ends inside ") + what + " (" + std::to_string(n) + " bytes needed, " +
                     std::to_string(_data.size() - _pos) + " left)");
  }
  std::size_t Left() const { return _data.size() - _pos; }

  std::uint8_t U8(const char* what) {
    Need(1, what);
    return _data[_pos++];
  }
  // The value is put together byte by byte, lowest first, so the result does not depend on the
  // machine's byte order: 2C 01 gives 300. At most eight bytes fit the result.
  std::uint64_t LittleEndian(std::size_t n, const char* what) {
    Need(n, what);
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(_data[_pos + i]) << (8 * i);
    _pos += n;
    return v;
  }
  // The cast goes through the unsigned 32-bit type so that the top bit becomes the sign: FF FF FF
  // FF reads as -1.
  std::int32_t I32(const char* what) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(LittleEndian(4, what))); }

  // A count from the file, checked against what `each` bytes per item leave room for.
  std::int32_t Count(const char* what, std::size_t each) {
    const std::size_t at = _pos;
    const std::int32_t n = I32(what);
    if (n < 0) Fail(at, std::string(what) + " is negative (" + std::to_string(n) + ")");
    // Dividing the bytes left avoids an overflow in n times each. With 49 bytes left and five per
    // item, 49 / 5 is 9, so a count of 10 is refused. Passing 0 for each would skip this limit and
    // the division.
    if (each && static_cast<std::size_t>(n) > Left() / each)
      Fail(at, std::string(what) + " of " + std::to_string(n) + " cannot fit in the " + std::to_string(Left()) +
                   " bytes left");
    return n;
  }

  std::string LengthPrefixed(const char* what) {
    const std::size_t at = _pos;
    // The length comes in groups of seven bits, lowest first, with the top bit saying that more
    // follow. AC 02 gives 44 plus 2 times 128, which is 300.
    std::uint32_t length = 0;
    for (int i = 0;; ++i) {
      const std::uint8_t b = U8(what);
      // The fifth group starts at bit 28, so just three of its bits keep the length within a
      // signed 32-bit number. The same mask refuses a fifth byte that announces a sixth.
      if (i == 4 && (b & 0xF8)) Fail(at, std::string("the length of ") + what + " is out of range");
      length |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) break;
      if (i == 4) Fail(at, std::string("the length of ") + what + " is out of range");
    }
    // The length is checked against the bytes left before the string is built, so a false length
    // costs no allocation.
    Need(length, what);
    std::string text(reinterpret_cast<const char*>(_data.data() + _pos), length);
    // The position still stands at the first byte of the text here, so the error names where the
    // text begins, not where its length does.
    if (!ValidUtf8(text)) Fail(_pos, std::string(what) + " is not valid UTF-8");
    _pos += length;
    return text;
  }

  void ReadHeader() {
    // The header is one record byte and four 32-bit numbers, with the root id at offset 1. That is
    // why later errors about the root, here and in Resolve, give offset 1.
    if (_data.empty()) Fail(0, "the data is empty");
    if (U8("the header") != kHeader) Fail(0, "the data does not start with a serialization header");
    _rootId = I32("the header");
    I32("the header");  // header id: unused by the formatter's readers
    const std::size_t at = _pos;
    const std::int32_t major = I32("the header");
    const std::int32_t minor = I32("the header");
    if (major != 1 || minor != 0)
      Fail(at, "format version " + std::to_string(major) + "." + std::to_string(minor) + " (expected 1.0)");
    // The root id is judged after the version, so data of another format version is reported as
    // that first.
    if (_rootId == 0) Fail(1, "the header names no root object");
  }

  // The name is read to move past it and is then dropped. What counts is the id, which
  // CheckLibrary asks for when a class or an array names its library.
  void ReadLibrary() {
    const std::size_t at = _pos;
    const std::int32_t id = I32("a library record");
    LengthPrefixed("a library name");
    if (!_libraries.insert(id).second) Fail(at, "library id " + std::to_string(id) + " is defined twice");
  }

  void CheckLibrary(std::size_t at, std::int32_t id) const {
    if (!_libraries.count(id)) Fail(at, "library id " + std::to_string(id) + " was never defined");
  }

  // The object is stored once its content has been read. Zero is refused as an id, while negative
  // ids pass, because key/value pairs carry them. With a duplicate the first object would stay in
  // the table, but the failure ends the parse.
  void Register(std::int32_t id, std::size_t at, Obj obj) {
    if (id == 0) Fail(at, "object id 0 is not allowed");
    obj.offset = at;
    if (!_objects.emplace(id, std::move(obj)).second) Fail(at, "object id " + std::to_string(id) + " is defined twice");
  }

  // Each case ends in Fail, which does not return, so no case runs into the next. The caller
  // passes the place in words, which lets one list of messages serve top-level records, member
  // values and array elements.
  [[noreturn]] void RefuseRecord(std::uint8_t record, std::size_t at, const char* where) const {
    switch (record) {
      case kSystemClassWithMembers:
      case kClassWithMembers:
        Fail(at, std::string("a class record without member types ") + where + " (not written by this format's default settings)");
      case kArraySinglePrimitive:
      case kArraySingleObject:
      case kArraySingleString:
        Fail(at, std::string("an array written inline ") + where + " (the formatter writes arrays on their own)");
      case kHeader:
        Fail(at, std::string("a second serialization header ") + where);
      default:
        Fail(at, "unexpected record type " + std::to_string(record) + " " + where);
    }
  }

  // A class record's header and metadata; returns the index of its ClassInfo.
  std::pair<std::int32_t, std::size_t> ReadClassHead(std::uint8_t record, std::size_t at) {
    // This short form reuses the names and types of an earlier class record. Its own id is not
    // added to _metadata, so a later record must refer to the object that carried the full
    // description, as GraphWriter does with _pairMetadataId.
    if (record == kClassWithId) {
      const std::int32_t id = I32("a class record");
      const std::size_t metaAt = _pos;
      const std::int32_t metadataId = I32("a class record");
      auto found = _metadata.find(metadataId);
      if (found == _metadata.end())
        Fail(metaAt, "the class record refers to the metadata of object " + std::to_string(metadataId) +
                         ", which no earlier record defines");
      return {id, found->second};
    }
    ClassInfo info;
    const std::int32_t id = I32("a class record");
    info.name = LengthPrefixed("a class name");
    // Each member takes at least a one-byte name and a one-byte type.
    const std::int32_t count = Count("the member count", 2);
    info.memberNames.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) info.memberNames.push_back(LengthPrefixed("a member name"));
    info.memberTypes.resize(static_cast<std::size_t>(count));
    // The type bytes of all members come first and their details after that, hence two loops. A
    // dictionary with pairs has the types 0, 3, 0, 3, followed by a primitive code, a class name,
    // a primitive code and a class name.
    for (auto& type : info.memberTypes) {
      const std::size_t typeAt = _pos;
      type.binaryType = U8("the member types");
      if (type.binaryType > kBtPrimitiveArray) Fail(typeAt, "unknown member type " + std::to_string(type.binaryType));
    }
    for (auto& type : info.memberTypes) {
      const std::size_t infoAt = _pos;
      switch (type.binaryType) {
        case kBtPrimitive:
        case kBtPrimitiveArray:
          type.primitive = U8("a member's primitive type");
          if (!IsValuePrimitive(type.primitive))
            Fail(infoAt, "unknown primitive type " + std::to_string(type.primitive) + " for a member");
          break;
        case kBtSystemClass:
          type.className = LengthPrefixed("a member's class name");
          break;
        case kBtClass: {
          type.className = LengthPrefixed("a member's class name");
          const std::size_t libAt = _pos;
          CheckLibrary(libAt, I32("a member's library id"));
          break;
        }
        // The string, object, object array and string array types have no further details in the
        // data, so no byte may be consumed for them.
        default:
          break;
      }
    }
    // The class's own library id stands after all the member details. A system class has none, so
    // reading one there would shift everything that follows.
    if (record == kClassWithMembersAndTypes) {
      const std::size_t libAt = _pos;
      CheckLibrary(libAt, I32("a class record's library id"));
    }
    if (_metadata.count(id)) Fail(at, "object id " + std::to_string(id) + " is defined twice");
    // Later records find this description by its index. An index stays valid when the vector
    // grows, whereas a pointer into it would not.
    _classes.push_back(std::move(info));
    _metadata.emplace(id, _classes.size() - 1);
    return {id, _classes.size() - 1};
  }

  // A class record and its member values, which must all be leaves (primitives,
  // strings, nulls, references): nothing nests inside a member here.
  std::int32_t ReadClass(std::uint8_t record, std::size_t at) {
    auto [id, classIndex] = ReadClassHead(record, at);
    CheckRoot(id, _classes[classIndex].name);
    Obj obj;
    obj.kind = Obj::kClass;
    obj.classIndex = classIndex;
    const std::size_t memberCount = _classes[classIndex].memberTypes.size();
    // Each member takes at least one byte, so the bytes left bound the reservation. The limit is
    // needed for the short class form, whose member count comes from an earlier record and was not
    // measured against what is left now.
    obj.members.reserve(std::min(memberCount, Left()));
    for (std::size_t i = 0; i < memberCount; ++i) {
      // Copied: reading may grow _classes only through class heads, which leaves cannot
      // start, but a copy keeps this safe whatever the order.
      const MemberType type = _classes[classIndex].memberTypes[i];
      obj.members.push_back(ReadLeaf(type, _classes[classIndex].memberNames[i]));
    }
    // Strings inside the members have registered themselves by now, so the object enters the table
    // after them. An id shared by the object and one of its strings is therefore found here.
    Register(id, at, std::move(obj));
    return id;
  }

  // Numbers are kept as 64-bit patterns and text types as text. The parameter at is used for
  // errors alone; the bytes are taken from the current position.
  Nrbf::Value ReadPrimitive(std::uint8_t primitive, std::size_t at) {
    const auto type = static_cast<Type>(primitive);
    switch (type) {
      case Type::Boolean:
        // A byte other than 0 counts as true. It is stored as a plain true, so a rewritten file
        // holds 1 there.
        return Nrbf::Value::Boolean(U8("a Boolean") != 0);
      case Type::Byte:
        return Nrbf::Value::FromBits(type, LittleEndian(1, "a Byte"));
      case Type::SByte:
        // The cast through the signed type spreads the sign over all 64 bits: FF becomes -1, not
        // 255. Writer::Primitive later takes the lowest byte, which is FF again.
        return Nrbf::Value::FromBits(type, static_cast<std::uint64_t>(static_cast<std::int8_t>(LittleEndian(1, "an SByte"))));
      case Type::Int16:
        return Nrbf::Value::FromBits(type, static_cast<std::uint64_t>(static_cast<std::int16_t>(LittleEndian(2, "an Int16"))));
      case Type::UInt16:
        return Nrbf::Value::FromBits(type, LittleEndian(2, "a UInt16"));
      case Type::Int32:
        return Nrbf::Value::Int32(static_cast<std::int32_t>(static_cast<std::uint32_t>(LittleEndian(4, "an Int32"))));
      case Type::UInt32:
        return Nrbf::Value::FromBits(type, LittleEndian(4, "a UInt32"));
      case Type::Single:
        return Nrbf::Value::FromBits(type, LittleEndian(4, "a Single"));
      case Type::Int64:
      case Type::UInt64:
      case Type::Double:
      case Type::TimeSpan:
      case Type::DateTime:
        return Nrbf::Value::FromBits(type, LittleEndian(8, "an 8-byte primitive"));
      case Type::Char: {
        // One UTF-8 encoded character.
        const std::uint8_t lead = U8("a Char");
        std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        if (!length) Fail(at, "a Char is not valid UTF-8");
        // A Char is one UTF-16 unit, never a pair: what takes four bytes the writer refuses.
        if (length == 4) Fail(at, "a Char is beyond the one UTF-16 unit a Char holds");
        // The lead byte has been consumed, so one byte fewer is still needed and the text starts
        // one before the position. The position moves on after the bytes have been found valid.
        Need(length - 1, "a Char");
        std::string text(reinterpret_cast<const char*>(_data.data() + _pos - 1), length);
        if (!ValidUtf8(text)) Fail(at, "a Char is not valid UTF-8");
        _pos += length - 1;
        return Nrbf::Value::FromText(type, std::move(text));
      }
      case Type::Decimal:
        // A Decimal stays the text it was in the file and is not turned into a number, so its
        // digits come out unchanged when it is written.
        return Nrbf::Value::FromText(type, LengthPrefixed("a Decimal"));
      default:
        Fail(at, "primitive type " + std::to_string(primitive) + " cannot hold a value");
    }
  }

  Slot ReadLeaf(const MemberType& type, const std::string& memberName) {
    Slot slot;
    // A member declared as a primitive is stored as the bare value with no record byte before it.
    // All other members start with a record type, so the declaration decides how the next byte is
    // understood.
    slot.offset = _pos;
    if (type.binaryType == kBtPrimitive) {
      slot.kind = Slot::kPrimitive;
      slot.primitive = ReadPrimitive(type.primitive, _pos);
      return slot;
    }
    for (;;) {
      const std::size_t at = _pos;
      // The offset is set again on each turn, so that after a library record it points at the
      // value itself.
      slot.offset = at;
      const std::uint8_t record = U8("a member value");
      switch (record) {
        case kBinaryLibrary:
          ReadLibrary();  // may precede an inline object; the next record is the value
          continue;
        case kBinaryObjectString: {
          slot.kind = Slot::kRef;
          slot.ref = ReadString(at);
          return slot;
        }
        case kMemberPrimitiveTyped: {
          // The formatter declares a pair's value by the first value's class when that is
          // an object (a nested dictionary), then boxes later primitives under it all the same.
          if (type.binaryType != kBtObject && type.binaryType != kBtSystemClass && type.binaryType != kBtClass)
            Fail(at, "member '" + memberName + "' holds a boxed primitive but is not declared as an object");
          const std::size_t typeAt = _pos;
          const std::uint8_t primitive = U8("a boxed primitive");
          if (!IsValuePrimitive(primitive))
            Fail(typeAt, "unknown primitive type " + std::to_string(primitive) + " in a boxed value");
          slot.kind = Slot::kPrimitive;
          slot.primitive = ReadPrimitive(primitive, typeAt);
          return slot;
        }
        // The target is not looked up yet, since its record may come later. Target reports an id
        // that was never defined, using the offset kept in the slot.
        case kMemberReference:
          slot.kind = Slot::kRef;
          slot.ref = I32("a reference");
          return slot;
        case kObjectNull:
          slot.kind = Slot::kNull;
          return slot;
        case kClassWithId:
        case kSystemClassWithMembersAndTypes:
        case kClassWithMembersAndTypes:
          Fail(at, "member '" + memberName + "' holds an inline object (the formatter writes objects on their own)");
        default:
          RefuseRecord(record, at, ("as the value of member '" + memberName + "'").c_str());
      }
    }
  }

  // The root's type is known as soon as its record starts: a graph of another type is a
  // type error, whatever else it holds that we would not read.
  void CheckRoot(std::int32_t id, const std::string& typeName) const {
    if (id == _rootId && typeName != kDictionaryName)
      throw Nrbf::TypeError("the data holds " + typeName + ", not a Dictionary<string, object>");
  }

  // The id is registered even for a string that stands inline in a pair or an array, so other
  // slots can refer to it. The id goes back to the caller to become the slot's reference.
  std::int32_t ReadString(std::size_t at) {
    const std::int32_t id = I32("a string record");
    CheckRoot(id, "a string");
    Obj obj;
    obj.kind = Obj::kString;
    obj.text = LengthPrefixed("a string");
    Register(id, at, std::move(obj));
    return id;
  }

  // Elements of all arrays together: a short null run may stand for many elements, so
  // their count is bounded by the file's size, not by the bytes that encode them.
  void SpendElements(std::size_t n, std::size_t at) {
    // The total runs over all arrays of the file, so many small arrays cannot get round the limit.
    // A file of 1000 bytes may hold 66536 elements, which is its size plus kSlack.
    _elements += n;
    if (_elements > _data.size() + kSlack) Fail(at, "the arrays hold more elements than a file of this size can");
  }

  void ReadPrimitiveArray(std::size_t at) {
    const std::int32_t id = I32("an array record");
    CheckRoot(id, "an array");
    const std::size_t lengthAt = _pos;
    // The length is taken as a plain number, without Count, because the size of an element is
    // known only after the type byte that follows it.
    const std::int32_t length = I32("an array record");
    const std::size_t typeAt = _pos;
    const std::uint8_t primitive = U8("an array's element type");
    if (!IsValuePrimitive(primitive)) Fail(typeAt, "unknown primitive type " + std::to_string(primitive) + " for an array");
    if (length < 0) Fail(lengthAt, "the array length is negative (" + std::to_string(length) + ")");
    // For Double, 20 bytes left make room for 20 / 8, so 2 elements, and a length of 3 is refused.
    // The reservation below thus stays in proportion to the data.
    if (static_cast<std::size_t>(length) > Left() / PrimitiveBytes(primitive))
      Fail(lengthAt, "the array length of " + std::to_string(length) + " cannot fit in the " + std::to_string(Left()) +
                         " bytes left");
    SpendElements(static_cast<std::size_t>(length), lengthAt);
    Obj obj;
    obj.kind = Obj::kPrimitiveArray;
    obj.primitive = primitive;
    obj.members.reserve(static_cast<std::size_t>(length));
    for (std::int32_t i = 0; i < length; ++i) {
      Slot slot;
      slot.offset = _pos;
      slot.kind = Slot::kPrimitive;
      slot.primitive = ReadPrimitive(primitive, _pos);
      obj.members.push_back(std::move(slot));
    }
    Register(id, at, std::move(obj));
  }

  void ReadStringArray(std::size_t at) {
    const std::int32_t id = I32("an array record");
    CheckRoot(id, "an array");
    const std::size_t lengthAt = _pos;
    const std::int32_t length = I32("an array record");
    if (length < 0) Fail(lengthAt, "the array length is negative (" + std::to_string(length) + ")");
    // The bytes left cannot bound this length, because one record may stand for many nulls.
    // SpendElements sets the limit, and the reservation below is capped separately by the bytes
    // that remain.
    SpendElements(static_cast<std::size_t>(length), lengthAt);
    Obj obj;
    obj.kind = Obj::kStringArray;
    obj.members.reserve(std::min(static_cast<std::size_t>(length), Left()));
    while (obj.members.size() < static_cast<std::size_t>(length)) {
      const std::size_t elementAt = _pos;
      const std::uint8_t record = U8("an array element");
      Slot slot;
      slot.offset = elementAt;
      // For a reference this stays 0 and the slot is added once. For the null records it says how
      // many empty slots to add.
      std::size_t nulls = 0;
      switch (record) {
        case kBinaryObjectString:
          slot.kind = Slot::kRef;
          slot.ref = ReadString(elementAt);
          break;
        case kMemberReference:
          slot.kind = Slot::kRef;
          slot.ref = I32("a reference");
          break;
        case kObjectNull:
          nulls = 1;
          break;
        case kObjectNullMultiple256:
          nulls = U8("a run of nulls");
          break;
        case kObjectNullMultiple: {
          const std::int32_t n = I32("a run of nulls");
          // A negative run becomes 0 and is then refused below as an empty run, so it is not
          // turned into a huge unsigned number.
          nulls = n < 0 ? 0 : static_cast<std::size_t>(n);
          break;
        }
        default:
          RefuseRecord(record, elementAt, "in an array of strings");
      }
      if (record == kObjectNullMultiple256 || record == kObjectNullMultiple) {
        // The run is compared with the places still open. With length 5 and three elements read, a
        // run of 3 exceeds the 2 left and is refused, so the array cannot grow past its length.
        if (nulls == 0 || nulls > static_cast<std::size_t>(length) - obj.members.size())
          Fail(elementAt, "a run of " + std::to_string(nulls) + " nulls does not fit the array");
      }
      if (slot.kind == Slot::kRef) {
        obj.members.push_back(slot);
      } else {
        // The slot still has its default kind kNull, so the copies are nulls. All elements of one
        // run share the offset of its record.
        obj.members.insert(obj.members.end(), nulls, slot);
      }
    }
    Register(id, at, std::move(obj));
  }

  // Pairs are read inline here and registered as objects, so the finished array holds just
  // references to them. The array itself is registered last, after all the pairs and strings
  // inside it.
  void ReadArray(std::size_t at) {
    const std::int32_t id = I32("an array record");
    CheckRoot(id, "an array");
    const std::size_t kindAt = _pos;
    const std::uint8_t arrayKind = U8("an array record");
    if (arrayKind != 0) Fail(kindAt, "array kind " + std::to_string(arrayKind) + " (only single-dimension arrays are read)");
    const std::size_t rankAt = _pos;
    if (I32("an array record") != 1) Fail(rankAt, "a single-dimension array must have rank 1");
    // Every element is a record of at least five bytes (a reference).
    const std::int32_t length = Count("the array length", 5);
    const std::size_t typeAt = _pos;
    const std::uint8_t elementType = U8("an array's element type");
    Obj obj;
    obj.kind = Obj::kArray;
    if (elementType == kBtSystemClass) {
      obj.elementClass = LengthPrefixed("an array's element class");
    } else if (elementType == kBtClass) {
      obj.elementClass = LengthPrefixed("an array's element class");
      const std::size_t libAt = _pos;
      CheckLibrary(libAt, I32("an array's library id"));
    } else {
      Fail(typeAt, "an array of element type " + std::to_string(elementType) +
                       "; the data file holds only the array of its key/value pairs");
    }
    obj.members.reserve(static_cast<std::size_t>(length));
    while (obj.members.size() < static_cast<std::size_t>(length)) {
      const std::size_t elementAt = _pos;
      const std::uint8_t record = U8("an array element");
      Slot slot;
      slot.offset = elementAt;
      switch (record) {
        case kBinaryLibrary:
          ReadLibrary();
          // A library record is not an element. Since the loop counts stored members, skipping
          // ahead here leaves the number of elements still expected as it was.
          continue;
        case kClassWithId:
        case kSystemClassWithMembersAndTypes:
        case kClassWithMembersAndTypes:
          // ReadClass stores the pair in the table under its own id, which may be negative.
          // Whether it really is a key/value pair is tested later, in ResolveDictionary.
          slot.kind = Slot::kRef;
          slot.ref = ReadClass(record, elementAt);
          obj.members.push_back(slot);
          break;
        case kMemberReference:
          slot.kind = Slot::kRef;
          slot.ref = I32("a reference");
          obj.members.push_back(slot);
          break;
        case kObjectNull:
        case kObjectNullMultiple256:
        case kObjectNullMultiple:
          // Pairs are values and never null; refusing here also keeps a short null run
          // from standing for a huge array.
          Fail(elementAt, "a key/value pair is null");
        default:
          RefuseRecord(record, elementAt, "as an array element");
      }
    }
    Register(id, at, std::move(obj));
  }

  // [SECTION] resolution: the table must be a Dictionary<string, object> ---------------

  const Obj& Target(const Slot& slot, const char* what) const {
    // Nothing is added to the table during resolution, so the returned reference stays valid while
    // nested dictionaries are resolved through it.
    auto found = _objects.find(slot.ref);
    if (found == _objects.end())
      Fail(slot.offset, std::string(what) + " refers to object " + std::to_string(slot.ref) + ", which the data does not hold");
    return found->second;
  }

  // The search relies on obj.members having one slot for each member name, which ReadClass
  // ensures. A null result means the class has no such member; a member holding null gives a slot
  // of kind kNull.
  const Slot* Member(const Obj& obj, std::string_view name) const {
    const ClassInfo& info = _classes[obj.classIndex];
    for (std::size_t i = 0; i < info.memberNames.size(); ++i)
      if (info.memberNames[i] == name) return &obj.members[i];
    return nullptr;
  }

  // Both absence and a different type are failures, so callers get a real Int32 or an exception.
  // Other integer types are not converted.
  std::int32_t Int32Member(const Obj& obj, std::string_view name) const {
    const Slot* slot = Member(obj, name);
    if (!slot) Fail(obj.offset, "the dictionary has no member " + std::string(name));
    if (slot->kind != Slot::kPrimitive || slot->primitive.GetType() != Type::Int32)
      Fail(slot->offset, "the dictionary's " + std::string(name) + " is not an Int32");
    return slot->primitive.AsInt32();
  }

  Nrbf::Dictionary Resolve() {
    auto rootFound = _objects.find(_rootId);
    if (rootFound == _objects.end())
      Fail(1, "the header names object " + std::to_string(_rootId) + " as the root, but the data does not hold it");
    return ResolveDictionary(rootFound->second, 0);  // CheckRoot made sure it is the dictionary
  }

  // What the resolved values may hold in all: an object referred to from many places is
  // copied to each, so a small file must not expand into a huge store.
  void Spend(std::size_t n, std::size_t at) {
    // Callers pay before they copy. For a file of 10000 bytes the limit is 105536, so a string of
    // 1000 bytes, costing 1001 each time it is used as a value, is stopped at the 106th copy at
    // the latest.
    _spent += n;
    if (_spent > 4 * _data.size() + kSlack) Fail(at, "the data refers to its objects more often than a store can");
  }

  Nrbf::Dictionary::Comparer ComparerOf(const Obj& dict, std::string& otherName) const {
    using Comparer = Nrbf::Dictionary::Comparer;
    // An absent or null comparer means the default one. A reference must lead to an object of a
    // class, and the class name then decides.
    const Slot* comparer = Member(dict, "Comparer");
    if (!comparer || comparer->kind == Slot::kNull) return Comparer::Default;
    if (comparer->kind != Slot::kRef) Fail(comparer->offset, "the dictionary's comparer is not an object");
    const Obj& target = Target(*comparer, "the comparer");
    if (target.kind != Obj::kClass) Fail(comparer->offset, "the dictionary's comparer is not an object");
    const ClassInfo& info = _classes[target.classIndex];
    if (info.name == kComparerName && info.memberNames.empty()) return Comparer::Default;
    // The ordinal comparer is recognised only with exactly one Boolean member of the expected
    // name. If the shape differs, it falls through to Other.
    if (info.name == kOrdinalComparerName && info.memberNames.size() == 1) {
      const Slot* ignoreCase = Member(target, kIgnoreCaseMember);
      if (ignoreCase && ignoreCase->kind == Slot::kPrimitive && ignoreCase->primitive.GetType() == Type::Boolean)
        return ignoreCase->primitive.AsBoolean() ? Comparer::OrdinalIgnoreCase : Comparer::Ordinal;
    }
    // An unknown comparer does not stop the reading. Its name is kept so that Validate can give it
    // when it refuses to write the store back.
    otherName = info.name;
    return Comparer::Other;
  }

  Nrbf::Dictionary ResolveDictionary(const Obj& dict, int depth) {
    // The root has depth 0 and each nested dictionary adds one. This also ends a dictionary that
    // contains itself through its references, which would otherwise recurse without end.
    if (depth > Nrbf::kMaxDepth)
      Fail(dict.offset, "dictionaries nest more than " + std::to_string(Nrbf::kMaxDepth) + " deep");
    const ClassInfo& info = _classes[dict.classIndex];
    // An unknown member is refused because the result has no place for it, and the next save would
    // drop it without a word.
    for (const auto& name : info.memberNames)
      if (name != "Version" && name != "Comparer" && name != "HashSize" && name != "KeyValuePairs")
        Fail(dict.offset, "the dictionary has an unexpected member '" + name + "'");

    // The call is made for its checks: Version must be there and be an Int32. The value is not
    // kept, since the writer puts the number of pairs in its place.
    Int32Member(dict, "Version");
    const std::int32_t hashSize = Int32Member(dict, "HashSize");
    if (hashSize < 0) Fail(Member(dict, "HashSize")->offset, "the dictionary's HashSize is negative");
    std::string otherComparer;
    const auto comparer = ComparerOf(dict, otherComparer);

    Nrbf::Dictionary out;
    out.SetComparer(comparer, otherComparer);
    const Slot* pairsSlot = Member(dict, "KeyValuePairs");
    // An empty dictionary has no pairs member and a HashSize of 0, the form WriteDictionary gives
    // it. A positive HashSize without pairs suggests lost data and is refused.
    if (!pairsSlot || pairsSlot->kind == Slot::kNull) {
      if (hashSize != 0) Fail(dict.offset, "the dictionary has a HashSize of " + std::to_string(hashSize) + " but no pairs");
      return out;
    }
    if (pairsSlot->kind != Slot::kRef) Fail(pairsSlot->offset, "the dictionary's KeyValuePairs is not an array");
    const Obj& pairs = Target(*pairsSlot, "KeyValuePairs");
    if (pairs.kind != Obj::kArray || pairs.elementClass != kPairName)
      Fail(pairs.offset, "the dictionary's KeyValuePairs is not an array of KeyValuePair<String, Object>");
    if (hashSize == 0 && !pairs.members.empty())
      Fail(dict.offset, "the dictionary has a HashSize of 0 but " + std::to_string(pairs.members.size()) + " pairs");

    // Keys as the comparer sees them, to find duplicates without a quadratic search.
    std::unordered_set<std::string> seen;
    for (const Slot& element : pairs.members) {
      const Obj& pair = Target(element, "a key/value pair");
      if (pair.kind != Obj::kClass || _classes[pair.classIndex].name != kPairName)
        Fail(pair.offset, "an element of KeyValuePairs is not a KeyValuePair<String, Object>");
      // The two members are found by name, so their order in the class does not matter. Finding
      // both and having two names in all rules out extra members.
      const Slot* key = Member(pair, "key");
      const Slot* value = Member(pair, "value");
      if (!key || !value || _classes[pair.classIndex].memberNames.size() != 2)
        Fail(pair.offset, "a key/value pair does not have exactly the members key and value");
      // A null key is refused here as well, because its slot has the kind kNull.
      if (key->kind != Slot::kRef) Fail(key->offset, "a key is not a string");
      const Obj& keyObj = Target(*key, "a key");
      if (keyObj.kind != Obj::kString) Fail(key->offset, "a key is not a string");
      Spend(1 + keyObj.text.size(), key->offset);
      // The folded copy serves the duplicate test, and the key is stored with its own spelling.
      // With an ignore-case comparer "gold" and "Gold" both become "GOLD", so the second is
      // refused; with the others both are kept.
      std::string folded = keyObj.text;
      if (comparer == Nrbf::Dictionary::Comparer::OrdinalIgnoreCase)
        for (char& c : folded)
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!seen.insert(std::move(folded)).second) Fail(key->offset, "the key \"" + keyObj.text + "\" occurs twice");
      // Append avoids searching the store for each pair, as duplicates have been ruled out above.
      // It also lets a case-insensitive store with keys beyond ASCII load, which Set would refuse.
      out.Append(keyObj.text, ResolveValue(*value, keyObj.text, depth));
    }
    return out;
  }

  // Leaf values are returned as they are, and references are followed to the object they name. The
  // key is passed along for the error messages.
  Nrbf::Value ResolveValue(const Slot& value, const std::string& key, int depth) {
    if (value.kind == Slot::kPrimitive) return value.primitive;
    if (value.kind == Slot::kNull) return Nrbf::Value::Null();
    const Obj& target = Target(value, "a value");
    switch (target.kind) {
      case Obj::kString:
        Spend(1 + target.text.size(), value.offset);
        return Nrbf::Value::String(target.text);
      case Obj::kPrimitiveArray: {
        Spend(1 + target.members.size(), value.offset);
        std::vector<Nrbf::Value> items;
        items.reserve(target.members.size());
        // The slots were all filled with the array's declared type by ReadPrimitiveArray, so the
        // check of element types in ArrayOf holds here.
        for (const Slot& item : target.members) items.push_back(item.primitive);
        return Nrbf::Value::ArrayOf(static_cast<Type>(target.primitive), std::move(items));
      }
      case Obj::kStringArray: {
        Spend(1 + target.members.size(), value.offset);
        std::vector<Nrbf::Value> items;
        items.reserve(target.members.size());
        for (const Slot& item : target.members) {
          if (item.kind == Slot::kNull) {
            items.emplace_back();
            continue;
          }
          const Obj& text = Target(item, "an element of a string array");
          if (text.kind != Obj::kString) Fail(item.offset, "an element of a string array is not a string");
          // The elements themselves were paid for above, so this adds just the bytes of the text.
          // Without it, one long string named many times in an array would be copied almost for
          // free.
          Spend(text.text.size(), item.offset);
          items.push_back(Nrbf::Value::String(text.text));
        }
        return Nrbf::Value::StringArray(std::move(items));
      }
      case Obj::kClass:
        if (_classes[target.classIndex].name == kDictionaryName) {
          // Each reference to a dictionary resolves it again and gives a separate copy, so two
          // keys naming one object no longer share it. The charge is made each time for that
          // reason.
          Spend(1, value.offset);
          return Nrbf::Value::Nested(ResolveDictionary(target, depth + 1));
        }
        Fail(value.offset, "the value of \"" + key + "\" is a " + _classes[target.classIndex].name +
                               "; the data file holds only strings, primitives, arrays of them and "
                               "Dictionary<string, object> as values");
      // An array of pairs is meaningful as the KeyValuePairs of a dictionary and not as a value,
      // so it goes to the failure below.
      case Obj::kArray:
        break;
    }
    Fail(value.offset, "the value of \"" + key + "\" is an array of objects; the data file holds only arrays of "
                       "primitives and of strings");
  }

  // Both budgets, for array elements and for resolved content, add this allowance to a limit based
  // on the file's size, so that a small file has room to spare.
  static constexpr std::size_t kSlack = 65536;

  std::span<const std::uint8_t> _data;
  std::size_t _pos = 0;
  std::int32_t _rootId = 0;
  // Objects of all kinds share one table and one range of ids, so an array and a string with the
  // same id collide. Libraries have a separate set.
  std::unordered_map<std::int32_t, Obj> _objects;
  std::unordered_map<std::int32_t, std::size_t> _metadata;  // object id -> class info
  std::vector<ClassInfo> _classes;
  std::unordered_set<std::int32_t> _libraries;
  std::size_t _elements = 0;  // array elements read so far
  std::size_t _spent = 0;     // values and bytes resolved so far
};

// [SECTION] writing -------------------------------------------------------------------

class Writer {
 public:
  void U8(std::uint8_t v) { _out.push_back(v); }
  void LittleEndian(std::uint64_t v, int n) {
    // The lowest byte goes out first, and bits beyond n bytes are dropped: 300 in two bytes gives
    // 2C 01. For a negative number with its sign spread over 64 bits, dropping the upper bytes
    // loses nothing.
    for (int i = 0; i < n; ++i) _out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void I32(std::int32_t v) { LittleEndian(static_cast<std::uint32_t>(v), 4); }
  void LengthPrefixed(std::string_view s) {
    // The limit matches the reader, whose length field holds 31 bits.
    if (s.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw std::length_error("Nrbf: a string of " + std::to_string(s.size()) + " bytes is too long to write");
    auto n = static_cast<std::uint32_t>(s.size());
    // Seven bits go out per byte, lowest first, and the top bit is set while more remain: 300
    // gives AC 02. Testing at the end makes an empty string write its single zero byte.
    do {
      std::uint8_t b = n & 0x7F;
      n >>= 7;
      if (n) b |= 0x80;
      U8(b);
    } while (n);
    _out.insert(_out.end(), s.begin(), s.end());
  }
  void Primitive(const Nrbf::Value& v) {
    switch (v.GetType()) {
      case Type::Boolean:
      case Type::Byte:
      case Type::SByte:
        LittleEndian(v.Bits(), 1);
        break;
      case Type::Int16:
      case Type::UInt16:
        LittleEndian(v.Bits(), 2);
        break;
      case Type::Int32:
      case Type::UInt32:
      case Type::Single:
        LittleEndian(v.Bits(), 4);
        break;
      // A Char has no length in front of it. The reader learns the length from the first byte, so
      // the text must be exactly one character, which Validate checks beforehand.
      case Type::Char:
        _out.insert(_out.end(), v.Text().begin(), v.Text().end());
        break;
      case Type::Decimal:
        LengthPrefixed(v.Text());
        break;
      // The callers send strings, nulls, arrays and dictionaries elsewhere, so what is left for
      // this branch are the types of eight bytes.
      default:
        LittleEndian(v.Bits(), 8);
        break;
    }
  }
  // The buffer is moved out, so this must be the last call on the writer.
  std::vector<std::uint8_t> Take() { return std::move(_out); }

 private:
  std::vector<std::uint8_t> _out;
};

// The first size in the table that holds the count is taken, so 3 pairs give 3, 4 give 7 and 8
// give 17. This relies on the table being in ascending order.
std::int32_t HashSizeFor(std::size_t count) {
  for (std::int32_t size : kHashSizes)
    if (static_cast<std::size_t>(size) >= count) return size;
  // Far beyond any real store; a size at least the count reads back just the same.
  return static_cast<std::int32_t>(std::min<std::size_t>(count, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// [SECTION] Value, Dictionary, errors --------------------------------------------------

Nrbf::Value Nrbf::Value::Double(double v) { return Value(Type::Double, compat::BitCast<std::uint64_t>(v)); }
// The 32 bits of the float lie in the lower half of the pattern, which AsSingle takes back out.
// The value is not widened to a double, so even unusual bit patterns survive a round trip.
Nrbf::Value Nrbf::Value::Single(float v) { return Value(Type::Single, compat::BitCast<std::uint32_t>(v)); }
Nrbf::Value Nrbf::Value::String(std::string utf8) {
  Value v(Type::String, 0);
  v._text = std::move(utf8);
  return v;
}
Nrbf::Value Nrbf::Value::FromBits(Type type, std::uint64_t bits) {
  // These types have their content in the text or have no content, so a bit pattern would be lost
  // or meaningless for them.
  if (type == Type::String || type == Type::Char || type == Type::Decimal || type == Type::Null)
    throw std::invalid_argument("Nrbf::Value::FromBits: " + std::string(TypeName(type)) + " is not a bit pattern");
  // Any nonzero pattern becomes 1, so that two true values compare equal and are written as the
  // same byte.
  if (type == Type::Boolean) bits = bits ? 1 : 0;
  return Value(type, bits);
}
// The text is not examined here. Badly formed String or Char text is found when the store is
// written, by Validate.
Nrbf::Value Nrbf::Value::FromText(Type type, std::string text) {
  if (type != Type::String && type != Type::Char && type != Type::Decimal)
    throw std::invalid_argument("Nrbf::Value::FromText: " + std::string(TypeName(type)) + " is not text");
  Value v(type, 0);
  v._text = std::move(text);
  return v;
}

Nrbf::Value Nrbf::Value::ArrayOf(Type element, std::vector<Value> items) {
  if (!IsValuePrimitive(static_cast<std::uint8_t>(element)))
    throw std::invalid_argument("Nrbf::Value::ArrayOf: " + std::string(TypeName(element)) + " is not a primitive type");
  for (const Value& item : items)
    if (item.GetType() != element)
      throw std::invalid_argument("Nrbf::Value::ArrayOf: an element is " + std::string(TypeName(item.GetType())) +
                                  ", not " + std::string(TypeName(element)));
  // The element type is stored in the bits, so an empty array still knows its type and an empty
  // Int32 array differs from an empty Byte array. The items are shared and constant, so copying
  // the value does not copy them.
  Value v(Type::PrimitiveArray, static_cast<std::uint64_t>(element));
  v._items = std::make_shared<const std::vector<Value>>(std::move(items));
  return v;
}
Nrbf::Value Nrbf::Value::StringArray(std::vector<Value> items) {
  // Null is allowed beside String because a string array in the file may have empty places, and
  // they must survive a round trip.
  for (const Value& item : items)
    if (item.GetType() != Type::String && item.GetType() != Type::Null)
      throw std::invalid_argument("Nrbf::Value::StringArray: an element is " + std::string(TypeName(item.GetType())));
  Value v(Type::StringArray, static_cast<std::uint64_t>(Type::String));
  v._items = std::make_shared<const std::vector<Value>>(std::move(items));
  return v;
}
Nrbf::Value Nrbf::Value::Nested(Dictionary dictionary) {
  Value v(Type::Dictionary, 0);
  // Copies of the value share one constant dictionary. To change a nested store, a caller has to
  // copy it, alter the copy and set it again as a new value.
  v._dictionary = std::make_shared<const Dictionary>(std::move(dictionary));
  return v;
}

bool Nrbf::Value::operator==(const Value& other) const {
  // Floating-point values are compared as bit patterns: 0.0 and -0.0 differ, and a NaN equals
  // another with the same bits. For arrays the bits also compare the element type.
  if (_type != other._type || _bits != other._bits || _text != other._text) return false;
  if (_items || other._items) {
    if (!_items || !other._items) return false;
    // Values that share one vector are equal without a look at the items. The contents are
    // compared just when the pointers differ, and the dictionaries below are treated alike.
    if (_items != other._items && *_items != *other._items) return false;
  }
  if (_dictionary || other._dictionary) {
    if (!_dictionary || !other._dictionary) return false;
    if (_dictionary != other._dictionary && !(*_dictionary == *other._dictionary)) return false;
  }
  return true;
}

namespace {
// The typed accessors end here when the stored type is not the one asked for. LocalStorage::Get
// catches the error and adds the key and the file to its text.
[[noreturn]] void WrongType(Nrbf::Value::Type have, Nrbf::Value::Type want) {
  throw Nrbf::TypeError("the value is " + std::string(Nrbf::Value::TypeName(have)) + ", not " +
                        std::string(Nrbf::Value::TypeName(want)));
}
}  // namespace

// The type must match exactly, so an Int64 or a Byte is refused even if its number would fit. The
// other typed accessors are just as strict.
std::int32_t Nrbf::Value::AsInt32() const {
  if (_type != Type::Int32) WrongType(_type, Type::Int32);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(_bits));
}
std::int64_t Nrbf::Value::AsInt64() const {
  if (_type != Type::Int64) WrongType(_type, Type::Int64);
  return static_cast<std::int64_t>(_bits);
}
bool Nrbf::Value::AsBoolean() const {
  if (_type != Type::Boolean) WrongType(_type, Type::Boolean);
  return _bits != 0;
}
double Nrbf::Value::AsDouble() const {
  if (_type != Type::Double) WrongType(_type, Type::Double);
  return compat::BitCast<double>(_bits);
}
float Nrbf::Value::AsSingle() const {
  if (_type != Type::Single) WrongType(_type, Type::Single);
  return compat::BitCast<float>(static_cast<std::uint32_t>(_bits));
}
// Char and Decimal also keep text but are refused here. The result refers to the string inside
// this value, so it must not be used after the value is gone.
const std::string& Nrbf::Value::AsString() const {
  if (_type != Type::String) WrongType(_type, Type::String);
  return _text;
}
const std::vector<Nrbf::Value>& Nrbf::Value::Items() const {
  // The test looks at the items and not at the type, so both kinds of array pass. For anything
  // else the error asks for a PrimitiveArray.
  if (!_items) WrongType(_type, Type::PrimitiveArray);
  return *_items;
}
Nrbf::Value::Type Nrbf::Value::ElementType() const {
  if (!_items) WrongType(_type, Type::PrimitiveArray);
  // The factories stored the element type in the bits: the given primitive type for ArrayOf and
  // String for StringArray.
  return static_cast<Type>(_bits);
}
const Nrbf::Dictionary& Nrbf::Value::AsDictionary() const {
  if (!_dictionary) WrongType(_type, Type::Dictionary);
  return *_dictionary;
}

// The names are literals, so the views stay valid for the whole run. Code that casts a number to
// Type can still ask about a value outside the list and gets the last answer.
std::string_view Nrbf::Value::TypeName(Type type) {
  switch (type) {
    case Type::Boolean: return "Boolean";
    case Type::Byte: return "Byte";
    case Type::Char: return "Char";
    case Type::Decimal: return "Decimal";
    case Type::Double: return "Double";
    case Type::Int16: return "Int16";
    case Type::Int32: return "Int32";
    case Type::Int64: return "Int64";
    case Type::SByte: return "SByte";
    case Type::Single: return "Single";
    case Type::TimeSpan: return "TimeSpan";
    case Type::DateTime: return "DateTime";
    case Type::UInt16: return "UInt16";
    case Type::UInt32: return "UInt32";
    case Type::UInt64: return "UInt64";
    case Type::Null: return "Null";
    case Type::String: return "String";
    case Type::PrimitiveArray: return "PrimitiveArray";
    case Type::StringArray: return "StringArray";
    case Type::Dictionary: return "Dictionary";
  }
  return "Unknown";
}

// Only ASCII letters are folded, in the same way as the duplicate test in ResolveDictionary, and
// the two must stay in step. With an unknown comparer the keys are compared exactly.
bool Nrbf::Dictionary::KeysEqual(std::string_view a, std::string_view b) const {
  if (_comparer != Comparer::OrdinalIgnoreCase) return a == b;
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The entries are searched in order, so the cost grows with their number. The pointer leads into
// the store and may become invalid when an entry is added or removed.
const Nrbf::Value* Nrbf::Dictionary::Find(std::string_view key) const {
  for (const auto& [k, v] : _entries)
    if (KeysEqual(k, key)) return &v;
  return nullptr;
}

void Nrbf::Dictionary::Set(std::string key, Value value) {
  for (auto& [k, v] : _entries)
    if (KeysEqual(k, key)) {
      // Replacing a value leaves the entry in its place with its first spelling of the key.
      // Setting "GOLD" in an ignore-case store that has "gold" therefore changes the value alone.
      v = std::move(value);
      return;
    }
  // This applies to new keys only; a key that matched an entry above has returned already. The
  // case of letters beyond ASCII is not folded here, so such a key could be taken for new although
  // the file's comparer sees a duplicate.
  if (_comparer == Comparer::OrdinalIgnoreCase &&
      std::any_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    throw std::invalid_argument("the key \"" + key + "\" has letters beyond ASCII, which this case-insensitive store "
                                "cannot compare as its comparer does");
  _entries.emplace_back(std::move(key), std::move(value));
}

// Nothing is checked, so the caller must know that the key is new. With a duplicate, Find would
// return the first entry and hide the later one.
void Nrbf::Dictionary::Append(std::string key, Value value) { _entries.emplace_back(std::move(key), std::move(value)); }

// The name is kept for Other alone and cleared for the rest, so no stale name remains after a
// change. Existing entries are not compared again under the new rule.
void Nrbf::Dictionary::SetComparer(Comparer comparer, std::string otherName) {
  _comparer = comparer;
  _otherComparer = comparer == Comparer::Other ? std::move(otherName) : std::string();
}

// The other entries keep their order, which is also the order in which they are written.
bool Nrbf::Dictionary::Remove(std::string_view key) {
  auto it = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return KeysEqual(e.first, key); });
  if (it == _entries.end()) return false;
  _entries.erase(it);
  return true;
}

// The offset is given in decimal and in hexadecimal, so 26 starts the message with "offset 26
// (0x1a)". It is also kept as a number beside the text.
Nrbf::FormatError::FormatError(std::size_t offset, const std::string& what)
    : DataError("offset " + std::to_string(offset) + " (" + Hex(offset) + "): " + what), _offset(offset) {}

// [SECTION] entry points -----------------------------------------------------------------

Nrbf::Dictionary Nrbf::Read(std::span<const std::uint8_t> data) { return Parser(data).Parse(); }

namespace {

// Everything the reader would refuse, found before a byte is written: a store that could
// be saved but not loaded again would lose the player's data.
void Validate(const Nrbf::Dictionary& dictionary, int depth) {
  // The limit and the count from 0 at the root are those of ResolveDictionary, so both sides
  // accept the same depth.
  if (depth > Nrbf::kMaxDepth)
    throw std::invalid_argument("Nrbf::Write: dictionaries nest more than " + std::to_string(Nrbf::kMaxDepth) + " deep");
  if (dictionary.GetComparer() == Nrbf::Dictionary::Comparer::Other)
    throw std::invalid_argument("Nrbf::Write: the store compares its keys with " + dictionary.OtherComparerName() +
                                ", which cannot be written back");
  // The key serves the error message alone. Values of other types pass through untouched, so the
  // lambda can be called on each value and each array item without sorting them first.
  auto text = [](const Nrbf::Value& v, const std::string& key) {
    const bool isText = v.GetType() == Type::String || v.GetType() == Type::Char;
    if (isText && !ValidUtf8(v.Text()))
      throw std::invalid_argument("Nrbf::Write: the value of \"" + key + "\" is not valid UTF-8");
    if (v.GetType() == Type::Char && !OneUtf16Unit(v.Text()))
      throw std::invalid_argument("Nrbf::Write: the Char value of \"" + key + "\" is not one character");
  };
  for (const auto& [key, value] : dictionary.Entries()) {
    if (!ValidUtf8(key)) throw std::invalid_argument("Nrbf::Write: a key is not valid UTF-8");
    text(value, key);
    if (value.GetType() == Type::PrimitiveArray || value.GetType() == Type::StringArray)
      for (const auto& item : value.Items()) text(item, key);
    // The recursion checks nested stores by the same rules, including their comparers, so a fault
    // deep inside is found before the writer starts.
    if (value.GetType() == Type::Dictionary) Validate(value.AsDictionary(), depth + 1);
  }
}

// The graph as the formatter lays it out: each dictionary's record, its comparer (once
// per kind, shared after), its pairs inline in their array; the arrays and nested
// dictionaries the pairs refer to follow, in the order they were referred to.
class GraphWriter {
 public:
  std::vector<std::uint8_t> Write(const Nrbf::Dictionary& root) {
    // Header: root object 1, header id -1, version 1.0.
    _w.U8(kHeader);
    _w.I32(1);
    _w.I32(-1);
    _w.I32(1);
    _w.I32(0);
    // The counter starts at 1, so the root gets the id that the header has just named. Taking an
    // id before this call would make the header point at something else.
    WriteDictionary(root, _nextId++);
    // Writing one may queue more (a nested dictionary's own arrays), so index, not iterate.
    for (std::size_t i = 0; i < _pending.size(); ++i) {
      // The pair is copied out of the queue and not bound by reference, because WriteDeferred may
      // add to the queue and move its storage. The value pointed to belongs to the store being
      // written and stays where it is.
      const auto [id, value] = _pending[i];
      WriteDeferred(id, *value);
    }
    _w.U8(kMessageEnd);
    return _w.Take();
  }

 private:
  // The two ordinal comparers share a class and differ in its flag. Other does not reach this
  // point, since Validate has refused it.
  static const std::string& ComparerClass(Nrbf::Dictionary::Comparer comparer) {
    return comparer == Nrbf::Dictionary::Comparer::Default ? kComparerName : kOrdinalComparerName;
  }

  void WriteDictionary(const Nrbf::Dictionary& dictionary, std::int32_t id) {
    const bool withPairs = !dictionary.Empty();
    const auto count = dictionary.Size();
    // A pair takes up to three ids: its own, one for the key and one for the value. A quarter of
    // the Int32 range as the limit leaves room for them within one dictionary.
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 4))
      throw std::length_error("Nrbf: too many pairs to write");
    const auto comparer = dictionary.GetComparer();

    // The dictionary with its members and their types.
    _w.U8(kSystemClassWithMembersAndTypes);
    _w.I32(id);
    _w.LengthPrefixed(kDictionaryName);
    // An empty dictionary is written with three members and a HashSize of 0. The count here, the
    // names, the types and the values below must all leave out KeyValuePairs together, or the
    // reader would lose its place.
    _w.I32(withPairs ? 4 : 3);
    _w.LengthPrefixed("Version");
    _w.LengthPrefixed("Comparer");
    _w.LengthPrefixed("HashSize");
    if (withPairs) _w.LengthPrefixed("KeyValuePairs");
    // First come the type bytes in member order, then the details in the same order: a primitive
    // code or a class name. ReadClassHead reads them in those two rounds.
    _w.U8(kBtPrimitive);
    _w.U8(kBtSystemClass);
    _w.U8(kBtPrimitive);
    if (withPairs) _w.U8(kBtSystemClass);
    _w.U8(static_cast<std::uint8_t>(Type::Int32));
    _w.LengthPrefixed(ComparerClass(comparer));
    _w.U8(static_cast<std::uint8_t>(Type::Int32));
    if (withPairs) _w.LengthPrefixed(kPairArrayName);
    // Version counts the changes a dictionary filled by adds has seen: one per pair.
    _w.I32(static_cast<std::int32_t>(count));
    // This is a reference into the table, so giving it an id below also marks the comparer as
    // written. An id of 0 means not yet, as real ids start at 1.
    std::int32_t& comparerId = _comparerIds[static_cast<int>(comparer)];
    const bool newComparer = comparerId == 0;
    // Ids are handed out in the order of first mention. For a root with the pairs "gold" and
    // "level" holding Int32 values, the root is 1, the comparer 2, the array 3, the pairs -4 and
    // -6, and the keys 5 and 7.
    if (newComparer) comparerId = _nextId++;
    _w.U8(kMemberReference);
    _w.I32(comparerId);
    _w.I32(withPairs ? HashSizeFor(count) : 0);
    std::int32_t pairsId = 0;
    if (withPairs) {
      pairsId = _nextId++;
      _w.U8(kMemberReference);
      _w.I32(pairsId);
    }

    if (newComparer) {
      // The default string comparer is a class without members; the ordinal one has a flag.
      _w.U8(kSystemClassWithMembersAndTypes);
      _w.I32(comparerId);
      _w.LengthPrefixed(ComparerClass(comparer));
      if (comparer == Nrbf::Dictionary::Comparer::Default) {
        _w.I32(0);
      } else {
        _w.I32(1);
        _w.LengthPrefixed(kIgnoreCaseMember);
        _w.U8(kBtPrimitive);
        _w.U8(static_cast<std::uint8_t>(Type::Boolean));
        _w.U8(comparer == Nrbf::Dictionary::Comparer::OrdinalIgnoreCase ? 1 : 0);
      }
    }
    if (!withPairs) return;

    // The pairs: the first pair written carries the member metadata, the rest refer to
    // it. Pairs are value types and get negative ids; strings get the next positive.
    _w.U8(kBinaryArray);
    // After the id come the array kind 0, the rank 1 and the length, the three values ReadArray
    // checks. The element class is the name of a pair, without the brackets used for the member
    // above.
    _w.I32(pairsId);
    _w.U8(0);
    _w.I32(1);
    _w.I32(static_cast<std::int32_t>(count));
    _w.U8(kBtSystemClass);
    _w.LengthPrefixed(kPairName);
    for (const auto& [key, value] : dictionary.Entries()) {
      // The negative id still uses up a number of the common counter, so no other object gets the
      // same number with the opposite sign.
      const std::int32_t pairId = -(_nextId++);
      // The description is written once for the whole graph, so the pairs of nested dictionaries
      // also refer to the first pair of the root.
      if (_pairMetadataId == 0) {
        _pairMetadataId = pairId;
        _w.U8(kSystemClassWithMembersAndTypes);
        _w.I32(pairId);
        _w.LengthPrefixed(kPairName);
        _w.I32(2);
        _w.LengthPrefixed("key");
        _w.LengthPrefixed("value");
        // The key is declared as a string and the value as an object. That second declaration is
        // what allows boxed primitives, strings, nulls and references in the same member.
        _w.U8(kBtString);
        _w.U8(kBtObject);
      } else {
        _w.U8(kClassWithId);
        _w.I32(pairId);
        _w.I32(_pairMetadataId);
      }
      // The key is written as a new string with a new id each time, even if the same text occurred
      // before. Nothing in the writer looks for repeated strings.
      _w.U8(kBinaryObjectString);
      _w.I32(_nextId++);
      _w.LengthPrefixed(key);
      switch (value.GetType()) {
        case Type::Null:
          _w.U8(kObjectNull);
          break;
        case Type::String:
          _w.U8(kBinaryObjectString);
          _w.I32(_nextId++);
          _w.LengthPrefixed(value.Text());
          break;
        case Type::PrimitiveArray:
        case Type::StringArray:
        case Type::Dictionary: {
          // The id is taken now, while the content follows after the current array. The queue
          // keeps the id with the value, so the later record gets the number promised here.
          const std::int32_t valueId = _nextId++;
          _w.U8(kMemberReference);
          _w.I32(valueId);
          _pending.emplace_back(valueId, &value);
          break;
        }
        // A primitive is boxed: the record type, the primitive's code, then the bare value. An
        // Int32 of 5 becomes 08 08 05 00 00 00.
        default:
          _w.U8(kMemberPrimitiveTyped);
          _w.U8(static_cast<std::uint8_t>(value.GetType()));
          _w.Primitive(value);
          break;
      }
    }
  }

  void WriteDeferred(std::int32_t id, const Nrbf::Value& value) {
    // A nested dictionary is written under the id it was promised and may reuse a comparer already
    // in the file. Its own arrays and dictionaries join the end of the queue.
    if (value.GetType() == Type::Dictionary) return WriteDictionary(value.AsDictionary(), id);
    const auto& items = value.Items();
    if (items.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw std::length_error("Nrbf: an array too long to write");
    if (value.GetType() == Type::PrimitiveArray) {
      _w.U8(kArraySinglePrimitive);
      _w.I32(id);
      _w.I32(static_cast<std::int32_t>(items.size()));
      _w.U8(static_cast<std::uint8_t>(value.ElementType()));
      // The type was given once for the whole array, so the elements follow as bare values without
      // record bytes.
      for (const auto& item : items) _w.Primitive(item);
      return;
    }
    _w.U8(kArraySingleString);
    _w.I32(id);
    _w.I32(static_cast<std::int32_t>(items.size()));
    for (const auto& item : items) {
      if (item.IsNull()) {
        // Each null gets a record of its own, so runs are not used in writing. The reader accepts
        // both forms.
        _w.U8(kObjectNull);
        continue;
      }
      _w.U8(kBinaryObjectString);
      _w.I32(_nextId++);
      _w.LengthPrefixed(item.Text());
    }
  }

  Writer _w;
  // One counter serves dictionaries, comparers, arrays, pairs and strings, which keeps all ids in
  // a file distinct.
  std::int32_t _nextId = 1;
  std::int32_t _pairMetadataId = 0;
  std::int32_t _comparerIds[3] = {0, 0, 0};  // by comparer kind, once written
  // The entries point into the dictionary given to Write, which must stay unchanged until the
  // write is done.
  std::vector<std::pair<std::int32_t, const Nrbf::Value*>> _pending;
};

}  // namespace

std::vector<std::uint8_t> Nrbf::Write(const Dictionary& dictionary) {
  // The checks run over the whole store first, so a refused store throws std::invalid_argument
  // with no bytes produced. LocalStorage::WriteFile turns that into a DataError before it touches
  // the file.
  Validate(dictionary, 0);
  return GraphWriter().Write(dictionary);
}
