#include <benchmark/benchmark.h>

#include "engine/name_lookup.h"

// Every benchmark's entry: benchmarks reach nothing beyond this machine, so a name that would
// need a name server fails at once.
int main(int argc, char** argv) {
  engine::RestrictNameLookupsToThisMachine();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
