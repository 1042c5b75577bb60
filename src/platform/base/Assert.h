// The engine's own preconditions, checked where breaking one would corrupt state quietly
// (a list walked while it is rearranged, a collider moved while overlaps are computed).
// A failed check is a bug in the engine or in code that reaches into it, never bad input:
// it prints what failed and where, then aborts. On unless the build sets TALLY_ASSERTS=0
// (CMake option TALLY_ASSERTS; debug, sanitizer and test builds keep it on).
#pragma once

#ifndef TALLY_ASSERTS
#define TALLY_ASSERTS 1
#endif

namespace tally_assert {
/// Prints "Assertion failed: <condition>: <message> (<file>:<line>)" to stderr and aborts.
[[noreturn]] void Fail(const char* condition, const char* message, const char* file, int line);
}  // namespace tally_assert

#if TALLY_ASSERTS
#define TALLY_ASSERT(condition, message) \
  ((condition) ? static_cast<void>(0) : ::tally_assert::Fail(#condition, message, __FILE__, __LINE__))
#else
#define TALLY_ASSERT(condition, message) static_cast<void>(sizeof(condition))
#endif
