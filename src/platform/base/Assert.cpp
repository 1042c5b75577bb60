/*
 * Reports a failed check on stderr, flushes it so the text survives, then aborts the process.
 */
#include "platform/base/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace tally_assert {

void Fail(const char* condition, const char* message, const char* file, int line) {
  std::fprintf(stderr, "Assertion failed: %s: %s (%s:%d)\n", condition, message, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace tally_assert
