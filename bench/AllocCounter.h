// Counts heap allocations made through the global operator new, for the benchmarks'
// "allocations per frame / per step" figures. One replacement for the whole binary.
#pragma once

#include <cstdint>

namespace AllocCounter {
/// Allocations since the program started.
std::uint64_t Count();
/// While on, and when TALLY_ALLOC_TRACE names a file, every allocation writes its call
/// stack there (raw frames, for addr2line): how a benchmark finds where a frame allocates.
void Trace(bool on);
/// Writes a line into the trace (frame boundaries), when tracing.
void Mark(const char* line);
}  // namespace AllocCounter
