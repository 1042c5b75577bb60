// A value with a relative chance of being handed out, for Utils::GetRandomObject and
// Utils::DivideIntNumberToPieces. Immutable once made.
#pragma once

#include <utility>

template <class T>
class ChancedPair {
 public:
  ChancedPair(float weight, T value) : _weight(weight), _value(std::move(value)) {}

  /// Relative chance; the weights of a list need not add up to anything in particular.
  float Weight() const { return _weight; }
  /// The value handed out.
  const T& Value() const { return _value; }

 private:
  float _weight;
  T _value;
};
