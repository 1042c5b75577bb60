// Per-engine state of the service facades (log capture, random generator, data folder).
// The facades reset it by themselves when they first meet a new Engine; the engine may
// also call ResetForEngine from its constructor to make that explicit.
#pragma once

struct EngineConfig;

namespace ServiceState {

/// Clears the log capture, reseeds the shared generator (the config's seed, else the
/// clock) and forgets the cached folders. Safe to call more than once.
void ResetForEngine(const EngineConfig& config);

}  // namespace ServiceState
