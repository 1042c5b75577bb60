// A headless engine kept for the whole fuzz run by targets whose parser logs what it
// refuses: the log goes to the capture buffer only, so a run is not slowed by, nor its
// crash report buried under, thousands of expected complaints.
#pragma once

// GameObject.h first: the scene list that Engine.h reaches needs the complete type.
#include "platform/core/GameObject.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"
#include "game/RegisterGame.h"

namespace fuzz {

/// Starts the engine on first use; clears the captured log on every call.
inline void QuietEngine() {
  static Engine* engine = [] {
    RegisterGame();
    EngineConfig config;
    config.seed = 1;
    config.seedGiven = true;
    config.echoLogToStderr = false;
    config.inMemoryServices = true;
    return new Engine(config);  // never destroyed: it outlives every input
  }();
  (void)engine;
  Debug::ClearCapture();
}

}  // namespace fuzz
