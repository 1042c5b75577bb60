// Reads and writes the one object graph the local data file holds: a .NET
// Dictionary<string, object> in the binary serialisation format [MS-NRBF], exactly as the
// .NET binary formatter lays it out. The reader treats the file as outside input: it
// makes nothing from a type name (it knows the few it reads by their text), nests no
// deeper than kMaxDepth, sizes no allocation beyond what the remaining bytes can hold,
// expands shared objects only within a budget tied to the file's size, and checks every
// length, id, reference and record type, refusing anything else with the offset and what
// was wrong.
#pragma once

#include "platform/core/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Nrbf {
 public:
  class Dictionary;

  /// A boxed value of the dictionary: null, a string, one of the format's primitives, an
  /// array of one primitive type (int[], byte[], ...), an array of strings (string[],
  /// elements String or Null), or a nested Dictionary<string, object>. Arrays and nested
  /// dictionaries are immutable once made and shared between copies of the value.
  class Value {
   public:
    /// The format's primitive type numbers; Null and String stand for those values, the
    /// last three for the containers (numbers of our own, never written to a file).
    enum class Type : std::uint8_t {
      Boolean = 1, Byte = 2, Char = 3, Decimal = 5, Double = 6, Int16 = 7, Int32 = 8, Int64 = 9,
      SByte = 10, Single = 11, TimeSpan = 12, DateTime = 13, UInt16 = 14, UInt32 = 15, UInt64 = 16,
      Null = 17, String = 18,
      PrimitiveArray = 32, StringArray = 33, Dictionary = 34,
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
    /// An array whose elements are all primitives of `element` (not Null, String or a
    /// container); anything else throws std::invalid_argument.
    static Value ArrayOf(Type element, std::vector<Value> items);
    /// A string array: each element String or Null, else std::invalid_argument.
    static Value StringArray(std::vector<Value> items);
    static Value Nested(Dictionary dictionary);

    Type GetType() const { return _type; }
    bool IsNull() const { return _type == Type::Null; }
    /// The value as that type; any other type throws Nrbf::TypeError naming both.
    std::int32_t AsInt32() const;
    std::int64_t AsInt64() const;
    bool AsBoolean() const;
    double AsDouble() const;
    float AsSingle() const;
    const std::string& AsString() const;
    /// The elements of a PrimitiveArray or StringArray; other types throw TypeError.
    const std::vector<Value>& Items() const;
    /// The element type of a PrimitiveArray (String for a StringArray); throws TypeError.
    Type ElementType() const;
    /// The nested dictionary; other types throw TypeError.
    const Dictionary& AsDictionary() const;
    /// Raw payload: the little-endian bits for numbers, the UTF-8 text for String, Char
    /// and Decimal.
    std::uint64_t Bits() const { return _bits; }
    const std::string& Text() const { return _text; }

    /// "Int32", "String", ...
    static std::string_view TypeName(Type type);
    /// Same type and contents (arrays and nested dictionaries compared element by element).
    bool operator==(const Value& other) const;

   private:
    Value(Type type, std::uint64_t bits) : _type(type), _bits(bits) {}
    Type _type = Type::Null;
    std::uint64_t _bits = 0;  // PrimitiveArray: the element type
    std::string _text;
    std::shared_ptr<const std::vector<Value>> _items;  // PrimitiveArray, StringArray
    std::shared_ptr<const Dictionary> _dictionary;     // Dictionary
  };

  /// The dictionary, in the order of its pairs (the file's order; new keys go last).
  class Dictionary {
   public:
    using Entry = std::pair<std::string, Value>;
    /// How the dictionary compares keys, as its file says: the default and Ordinal compare
    /// exactly; OrdinalIgnoreCase ignores the case of ASCII letters. Other comparers
    /// (culture-aware ones, a program's own) read as Other: their keys compare exactly
    /// here, and such a store cannot be written back (Write throws), since what keys
    /// its comparer takes for equal is not known.
    enum class Comparer : std::uint8_t { Default, Ordinal, OrdinalIgnoreCase, Other };

    /// The value under `key` (by the comparer), or nullptr.
    const Value* Find(std::string_view key) const;
    /// Replaces the value under `key` in place (the stored key keeps its spelling), or
    /// appends the pair. A new key with letters beyond ASCII in an OrdinalIgnoreCase store
    /// throws std::invalid_argument: whether the formatter's case rules make it equal to a
    /// key already there is not known here, and a duplicate would make the file unreadable.
    void Set(std::string key, Value value);
    /// Appends the pair without looking for the key: for readers that have already made
    /// sure it is new.
    void Append(std::string key, Value value);
    bool Remove(std::string_view key);
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    std::size_t Size() const { return _entries.size(); }
    bool Empty() const { return _entries.empty(); }
    const std::vector<Entry>& Entries() const { return _entries; }
    Comparer GetComparer() const { return _comparer; }
    /// The comparer's class name when it is Other.
    const std::string& OtherComparerName() const { return _otherComparer; }
    void SetComparer(Comparer comparer, std::string otherName = {});
    /// Same pairs in the same order, same comparer.
    bool operator==(const Dictionary&) const = default;

   private:
    bool KeysEqual(std::string_view a, std::string_view b) const;
    std::vector<Entry> _entries;
    Comparer _comparer = Comparer::Default;
    std::string _otherComparer;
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
  /// with Version, Comparer, HashSize and KeyValuePairs, its comparer, the pairs as one
  /// array of KeyValuePair<String, Object>, then the arrays and nested dictionaries the
  /// values refer to, message end). An empty dictionary is written without
  /// KeyValuePairs, as a fresh one would be. What the reader would refuse throws
  /// std::invalid_argument before anything is returned: keys and texts that are not
  /// valid UTF-8, a Char that is not one UTF-16 unit, dictionaries nested deeper than
  /// kMaxDepth, a comparer of kind Other.
  static std::vector<std::uint8_t> Write(const Dictionary& dictionary);

  /// Nested dictionaries deeper than this are refused by Read and Write alike.
  static constexpr int kMaxDepth = 16;
};
