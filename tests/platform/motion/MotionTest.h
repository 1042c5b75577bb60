// Shared set-up of the motion tests: a strict, memory-only engine.
#pragma once

#include "platform/engine/Engine.h"

inline EngineConfig StrictTestConfig() {
  EngineConfig config;
  config.strict = true;
  config.echoLogToStderr = false;
  config.inMemoryServices = true;
  config.seed = 7;
  config.seedGiven = true;
  return config;
}
