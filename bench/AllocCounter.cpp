/*
 * Replaces the global operator new and delete with versions over malloc and free, so that an
 * allocation through them bumps one relaxed atomic counter and, while tracing is on, has its call
 * stack written to a file. The array and sized forms end in the same calls, so new[] counts once.
 * Trace opens the file when first turned on with a path set; once it is open, later calls only
 * flip the flag.
 */
#include "AllocCounter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::uint64_t> g_allocations{0};
std::atomic<bool> g_tracing{false};
int g_traceFile = -1;
thread_local bool t_inTrace = false;

void TraceOne() {
  if (!g_tracing.load(std::memory_order_relaxed) || t_inTrace || g_traceFile < 0) return;
  // backtrace may itself allocate; the per-thread flag leaves such an allocation counted but
  // untraced, instead of recursing through operator new.
  t_inTrace = true;
  void* frames[32];
  const int n = backtrace(frames, 32);
  static constexpr char kMark[] = "--- allocation\n";
  (void)!write(g_traceFile, kMark, sizeof kMark - 1);
  backtrace_symbols_fd(frames, n, g_traceFile);
  t_inTrace = false;
}
}  // namespace

std::uint64_t AllocCounter::Count() { return g_allocations.load(std::memory_order_relaxed); }

void AllocCounter::Trace(bool on) {
  if (on && g_traceFile < 0) {
    const char* path = std::getenv("TALLY_ALLOC_TRACE");
    if (!path || !*path) return;
    g_traceFile = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    void* warm[2];
    backtrace(warm, 2);  // loads the unwinder now, not inside a traced allocation
  }
  g_tracing.store(on && g_traceFile >= 0, std::memory_order_relaxed);
}

void AllocCounter::Mark(const char* line) {
  if (!g_tracing.load(std::memory_order_relaxed)) return;
  std::size_t n = 0;
  while (line[n]) ++n;
  (void)!write(g_traceFile, line, n);
  (void)!write(g_traceFile, "\n", 1);
}

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  TraceOne();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
