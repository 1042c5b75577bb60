// The one benchmark binary: engine, motion and render benchmarks register themselves.
#include <benchmark/benchmark.h>

#include "game/RegisterGame.h"

int main(int argc, char** argv) {
  RegisterGame();
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
