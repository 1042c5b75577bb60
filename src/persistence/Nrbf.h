// Reads and writes the one object graph the local data file holds: a .NET
// Dictionary<string, object> in the binary serialisation format [MS-NRBF], exactly as the
// .NET binary formatter lays it out. The reader treats the file as outside input: it
// makes nothing from a type name, recurses on nothing the file controls, sizes no
// allocation beyond what the remaining bytes can hold and checks every length, id,
// reference and record type, refusing anything else with the offset and what was wrong.
#pragma once

#include "platform/core/Object.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Nrbf {
 public:
  /// A boxed value of the dictionary: null, a string or one of the format's primitives.
  class Value {
   public:
    /// The format's primitive type numbers; Null and String stand for those values.
    enum class Type : std::uint8_t {
      Boolean = 1, Byte = 2, Char = 3, Decimal = 5, Double = 6, Int16 = 7, Int32 = 8, Int64 = 9,
      SByte = 10, Single = 11, TimeSpan = 12, DateTime = 13, UInt16 = 14, UInt32 = 15, UInt64 = 16,
      Null = 17, String = 18,
    };

    Value() = default;  ///< null
    static Value Null() { return {}; }
    static Value Int32(std::int32_t v) { return Value(Type::Int32, static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }
    static Value Int64(std::int64_t v) { return Value(Type::Int64, static_cast<std::uint64_t>(v)); }
    static Value Boolean(bool v) { return Value(Type::Boolean, v ? 1u : 0u); }
    static Value Double(double v);
    static Value Single(float v);
    static Value String(std::string utf8);
    /// Any other primitive from its little-endian bits (integers sign-extended into the
    /// 64 bits); Char and Decimal carry their text instead.
    static Value FromBits(Type type, std::uint64_t bits);
    static Value FromText(Type type, std::string text);

    Type GetType() const { return _type; }
    bool IsNull() const { return _type == Type::Null; }
    /// The value as that type; any other type throws Nrbf::TypeError naming both.
    std::int32_t AsInt32() const;
    std::int64_t AsInt64() const;
    bool AsBoolean() const;
    double AsDouble() const;
    float AsSingle() const;
    const std::string& AsString() const;
    /// Raw payload: the little-endian bits for numbers, the UTF-8 text for String, Char
    /// and Decimal.
    std::uint64_t Bits() const { return _bits; }
    const std::string& Text() const { return _text; }

    /// "Int32", "String", ...
    static std::string_view TypeName(Type type);
    bool operator==(const Value&) const = default;

   private:
    Value(Type type, std::uint64_t bits) : _type(type), _bits(bits) {}
    Type _type = Type::Null;
    std::uint64_t _bits = 0;
    std::string _text;
  };

  /// The dictionary, in the order of its pairs (the file's order; new keys go last).
  class Dictionary {
   public:
    using Entry = std::pair<std::string, Value>;
    /// The value under `key` (ordinal comparison), or nullptr.
    const Value* Find(std::string_view key) const;
    /// Replaces the value under `key` in place, or appends the pair.
    void Set(std::string key, Value value);
    bool Remove(std::string_view key);
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    std::size_t Size() const { return _entries.size(); }
    bool Empty() const { return _entries.empty(); }
    const std::vector<Entry>& Entries() const { return _entries; }
    /// Same pairs in the same order.
    bool operator==(const Dictionary&) const = default;

   private:
    std::vector<Entry> _entries;
  };

  /// The bytes are not a well-formed graph of the kind we read; `Offset()` is where the
  /// fault was found (from the start of the data).
  class FormatError : public DataError {
   public:
    FormatError(std::size_t offset, const std::string& what);
    std::size_t Offset() const { return _offset; }

   private:
    std::size_t _offset;
  };
  /// A well-formed graph whose root is not a Dictionary<string, object>, or a value
  /// asked for as a type it does not have.
  class TypeError : public DataError {
   public:
    using DataError::DataError;
  };

  /// Decodes a Dictionary<string, object>. Throws FormatError or TypeError.
  static Dictionary Read(std::span<const std::uint8_t> data);
  /// Encodes the dictionary as the .NET binary formatter does (header, the dictionary
  /// with Version, Comparer, HashSize and KeyValuePairs, the default string comparer,
  /// the pairs as one array of KeyValuePair<String, Object>, message end). An empty
  /// dictionary is written without KeyValuePairs, as a fresh one would be. Keys and
  /// texts that are not valid UTF-8 (and a Char that is not one UTF-16 unit) throw
  /// std::invalid_argument, since the file could not be read back.
  static std::vector<std::uint8_t> Write(const Dictionary& dictionary);
};
