// The one benchmark binary: engine, motion and render benchmarks register themselves.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
