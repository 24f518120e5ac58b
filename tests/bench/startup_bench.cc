// Start-up of the real program on a warm profile, from exec to the first map of its window,
// side by side with a bare gtkmm window started the same way in the same run: with an empty
// history and with 100,000 completed sessions. Launches alternate between the programs so that
// all meet the same load of a shared machine; medians and their ratio are printed, for the
// time to the first map and for the CPU time the main thread had used by then (which the
// machine's load hardly changes). MELLIWAX_BENCH_BASELINE=<another build's melliwax> adds that
// build to the alternation, to compare a change with what came before it on the same profile.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_profile.h"
#include "launched_program.h"

namespace melliwax::bench {
namespace {

constexpr int kLaunches = 9;

struct Launches {
  std::vector<double> firstMap;
  std::vector<double> mainThreadCpu;

  void add(const LaunchedProgram& program) {
    firstMap.push_back(program.timeToFirstMap().count());
    mainThreadCpu.push_back(program.mainThreadCpuAtFirstMap().count());
  }
};

void report(benchmark::State& state, const std::string& name, const Launches& launches,
            const Launches& bare) {
  const double firstMap = median(launches.firstMap);
  const double cpu = median(launches.mainThreadCpu);
  std::printf("  %s: first map %.1f ms (ratio %.2f), main thread CPU %.1f ms (ratio %.2f)\n", name.c_str(),
              firstMap, firstMap / median(bare.firstMap), cpu, cpu / median(bare.mainThreadCpu));
  state.counters[name + "_ms"] = firstMap;
  state.counters[name + "_ratio"] = firstMap / median(bare.firstMap);
  state.counters[name + "_cpu_ratio"] = cpu / median(bare.mainThreadCpu);
}

void BM_ExecToFirstMap(benchmark::State& state) {
  const int sessions = static_cast<int>(state.range(0));
  const char* baselineProgram = std::getenv("MELLIWAX_BENCH_BASELINE");
  BenchProfile profile(MELLIWAX_PROGRAM, sessions);
  TemporaryHome bareHome;
  // Warms the page cache and the font caches for all.
  { LaunchedProgram warm(MELLIWAX_PROGRAM, profile.home()); }
  if (baselineProgram != nullptr) LaunchedProgram warm(baselineProgram, profile.home());
  { LaunchedProgram warm(BARE_WINDOW_PROGRAM, bareHome.path()); }
  for (auto _ : state) {
    Launches bare;
    Launches melliwax;
    Launches baseline;
    for (int i = 0; i < kLaunches; ++i) {
      bare.add(LaunchedProgram(BARE_WINDOW_PROGRAM, bareHome.path()));
      melliwax.add(LaunchedProgram(MELLIWAX_PROGRAM, profile.home()));
      if (baselineProgram != nullptr) baseline.add(LaunchedProgram(baselineProgram, profile.home()));
    }
    std::printf("exec -> first map, %d sessions (medians of %d):\n", sessions, kLaunches);
    std::printf("  bare gtkmm: first map %.1f ms, main thread CPU %.1f ms\n", median(bare.firstMap),
                median(bare.mainThreadCpu));
    report(state, "melliwax", melliwax, bare);
    if (baselineProgram != nullptr) report(state, "baseline", baseline, bare);
  }
}

BENCHMARK(BM_ExecToFirstMap)->Arg(0)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace melliwax::bench

BENCHMARK_MAIN();
