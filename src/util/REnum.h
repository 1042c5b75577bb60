// Text to enumeration values, through a small table of names per enumeration. C++ has no
// reflection over enum members, so every enumeration that REnum or Utils' enum helpers
// handle gives its names and values once, in an EnumInfo specialisation.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

/// Names and values of an enumeration, ascending by value:
///   template <> struct EnumInfo<Utils::Scenes> {
///     static constexpr std::array values{std::pair{std::string_view("StartMenuScene"), Utils::Scenes::StartMenuScene}, ...};
///   };
/// The primary template is left undefined so that a missing table is a compile error.
template <class T>
struct EnumInfo;

class REnum {
 public:
  /// The value of T whose name is exactly `value` (case-sensitive); throws
  /// std::invalid_argument naming the text and the enumeration when there is none.
  template <class T>
  static T Parse(std::string_view value) {
    static_assert(std::is_enum_v<T>, "T must be System.Enum");
    for (const auto& [name, v] : EnumInfo<T>::values)
      if (name == value) return v;
    throw std::invalid_argument("REnum::Parse: \"" + std::string(value) + "\" names no value of " +
                                std::string(EnumInfo<T>::typeName));
  }

  /// The same, but any failure yields `defaultValue`.
  template <class T>
  static T Parse(std::string_view value, T defaultValue) {
    static_assert(std::is_enum_v<T>, "T must be System.Enum");
    for (const auto& [name, v] : EnumInfo<T>::values)
      if (name == value) return v;
    return defaultValue;
  }

  /// The name of `value`, or an empty view for a value without one.
  template <class T>
  static std::string_view Name(T value) {
    static_assert(std::is_enum_v<T>, "T must be System.Enum");
    for (const auto& [name, v] : EnumInfo<T>::values)
      if (v == value) return name;
    return {};
  }
};
