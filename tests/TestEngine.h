// The strict test engine every test starts from: an exception escaping a callback fails
// the frame instead of being logged and skipped, the services live in memory (no prefs or
// analytics file), the log stays off stderr (Debug::Captured() still holds it), and the
// seed is fixed so that a run repeats. Tests change the few fields they need on top:
//
//   EngineConfig config = StrictEngineConfig(11);
//   config.assetsFolder = root;
//   Engine engine(config);
#pragma once

#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>

/// For tests that leave the seed to the clock, as the game does without --seed.
inline constexpr std::optional<std::uint64_t> kClockSeed = std::nullopt;

/// The strict, in-memory, quiet engine set-up; `seed` nullopt (kClockSeed) seeds from the
/// clock.
inline EngineConfig StrictEngineConfig(std::optional<std::uint64_t> seed = 7) {
  EngineConfig config;
  config.strict = true;
  config.inMemoryServices = true;
  config.echoLogToStderr = false;
  config.seedGiven = seed.has_value();
  config.seed = seed.value_or(0);
  return config;
}

/// A fixture that owns one strict engine for the test (one engine runs at a time);
/// Restart replaces it, and `engine` then names the new one.
class StrictEngineTest : public ::testing::Test {
 protected:
  explicit StrictEngineTest(const EngineConfig& config = StrictEngineConfig()) : _engine(std::in_place, config) {}

  void Restart(const EngineConfig& config) {
    _engine.reset();
    _engine.emplace(config);
  }

 private:
  std::optional<Engine> _engine;

 protected:
  Engine& engine = *_engine;
};
