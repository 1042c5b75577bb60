// Counts heap allocations made through the global operator new, for the benchmarks'
// "allocations per frame / per step" figures. One replacement for the whole binary.
#pragma once

#include <cstdint>

namespace AllocCounter {
/// Allocations since the program started.
std::uint64_t Count();
}  // namespace AllocCounter
