// The shared generator over the current engine's RandomState.
#include "platform/base/Random.h"

#include "platform/base/Context.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace {

RandomState& Current() { return *RequireContext("Random").random; }

// Seeding waits for the first use: unless Seed has run by then, the clock picks the sequence. The
// draws and RandomAside come through here, so none of them sees the unseeded default state.
Xoshiro256& Generator() {
  RandomState& s = Current();
  if (!s.seeded) s.Seed(ClockSeed());
  return s.generator;
}

// Advances `x` itself, so repeated calls on one variable give successive words.
std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// `k` must be 1 to 63: at 0 the right shift would be by 64, which is undefined.
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

RandomAside::RandomAside() {
  const Xoshiro256& g = Generator();
  std::copy(std::begin(g.s), std::end(g.s), std::begin(_saved));
}

// Writes to whichever engine is current now, so the engine that was current at construction must
// still be.
RandomAside::~RandomAside() {
  Xoshiro256& g = Generator();
  std::copy(std::begin(_saved), std::end(_saved), std::begin(g.s));
}

std::uint64_t ClockSeed() {
  return static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

// `seed` is a local copy that SplitMix steps once per word. The mixing maps distinct inputs to
// distinct words, so at most one word is zero, even for seed 0; an all-zero state would yield
// zeros forever.
void Xoshiro256::Seed(std::uint64_t seed) {
  for (auto& word : s) word = SplitMix(seed);
}

std::uint64_t Xoshiro256::Next() {
  const std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
  const std::uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 45);
  return result;
}

// `bound` must not be 0, as it divides. For 6, the limit is 2^64 mod 6 = 4: draws 0 to 3 are
// thrown away, and the 2^64 - 4 values left split evenly over six remainders.
std::uint64_t Xoshiro256::Below(std::uint64_t bound) {
  const std::uint64_t limit = (0 - bound) % bound;  // 2^64 mod bound
  for (;;) {
    const std::uint64_t x = Next();
    if (x >= limit) return x % bound;
  }
}

float Xoshiro256::Unit() {
  // A float holds every whole number up to 2^24 exactly, so the largest draw divides to exactly 1.
  constexpr float kTop = static_cast<float>((1u << 24) - 1);
  return static_cast<float>(Next() >> 40) / kTop;
}

void Random::InitState(std::uint64_t seed) { Current().Seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened first because the difference can overflow int: from -2^31 to 2^31 - 1 it is 2^32 - 1.
  const std::uint64_t span =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - static_cast<std::int64_t>(minInclusive));
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(Generator().Below(span)));
}

float Random::Range(float minInclusive, float maxInclusive) {
  const float u = Generator().Unit();
  if (u >= 1.0f) return maxInclusive;  // exact top, free of rounding in the product
  const float v = minInclusive + (maxInclusive - minInclusive) * u;
  // Rounding may step one ulp past an end; the contract says both ends are the limits.
  const float lo = std::min(minInclusive, maxInclusive), hi = std::max(minInclusive, maxInclusive);
  return std::clamp(v, lo, hi);
}

float Random::Value() { return Generator().Unit(); }

Quaternion Random::RotationUniform() {
  // Shoemake's method: three uniforms give a quaternion uniform on the 3-sphere.
  Xoshiro256& g = Generator();
  // The top 53 bits over 2^53 give a double in [0, 1), so the root of 1 - u1 below never sees a
  // negative. Separate statements fix the order of the three draws.
  const double u1 = static_cast<double>(g.Next() >> 11) / 9007199254740992.0;
  const double u2 = static_cast<double>(g.Next() >> 11) / 9007199254740992.0;
  const double u3 = static_cast<double>(g.Next() >> 11) / 9007199254740992.0;
  const double a = std::sqrt(1.0 - u1), b = std::sqrt(u1);
  const double t2 = 2.0 * std::numbers::pi * u2, t3 = 2.0 * std::numbers::pi * u3;
  // glm::quat(w, x, y, z)
  return glm::normalize(Quaternion(static_cast<float>(b * std::cos(t3)), static_cast<float>(a * std::sin(t2)),
                                   static_cast<float>(a * std::cos(t2)), static_cast<float>(b * std::sin(t3))));
}
