// The shared random generator. Each engine owns a RandomState, seeded once from the
// engine's seed; drawing with no engine current throws.
#pragma once

#include "platform/base/Math.h"

#include <cstdint>

/// The shared random generator, seeded from --seed (else from the clock). Deterministic:
/// the same seed gives the same sequence on every machine.
class Random {
 public:
  static void InitState(std::uint64_t seed);
  /// Whole number in [minInclusive, maxExclusive); returns min when max <= min.
  static int Range(int minInclusive, int maxExclusive);
  /// Real number in [min, max], both ends included.
  static float Range(float minInclusive, float maxInclusive);
  /// Real number in [0, 1], both ends included.
  static float Value();
  /// A rotation drawn uniformly from all rotations.
  static Quaternion RotationUniform();
};

/// While one lives, the shared generator's draws do not count: when it goes, the sequence is
/// put back where it stood, so that what only shows (the sparks of a burst) cannot change
/// what play draws next. For draws within one call; the current engine's generator.
class RandomAside {
 public:
  RandomAside();
  ~RandomAside();
  RandomAside(const RandomAside&) = delete;
  RandomAside& operator=(const RandomAside&) = delete;

 private:
  std::uint64_t _saved[4];
};

/// xoshiro256** seeded through splitmix64: tiny, fast and the same on every machine, which
/// the standard distributions are not.
struct Xoshiro256 {
  std::uint64_t s[4] = {1, 2, 3, 4};

  void Seed(std::uint64_t seed);
  std::uint64_t Next();
  /// Uniform in [0, bound) without modulo bias (rejection of the short last stretch).
  std::uint64_t Below(std::uint64_t bound);
  /// Uniform in [0, 1], both ends reachable: 24 random bits over 2^24 - 1.
  float Unit();
};

/// The generator of one engine.
struct RandomState {
  Xoshiro256 generator;
  bool seeded = false;

  void Seed(std::uint64_t seed) {
    generator.Seed(seed);
    seeded = true;
  }
};

/// A seed from the high-resolution clock, for runs without --seed.
std::uint64_t ClockSeed();
