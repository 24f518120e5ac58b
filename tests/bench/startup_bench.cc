// Start-up of the real program on a warm profile, from exec to the first map of its window,
// side by side with a bare gtkmm window started the same way in the same run: with an empty
// history and with 100,000 completed sessions. Launches alternate between the two programs so
// that both meet the same load of a shared machine; medians and their ratio are printed.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_profile.h"
#include "launched_program.h"

namespace melliwax::bench {
namespace {

constexpr int kLaunches = 9;

void BM_ExecToFirstMap(benchmark::State& state) {
  const int sessions = static_cast<int>(state.range(0));
  BenchProfile profile(MELLIWAX_PROGRAM, sessions);
  TemporaryHome bareHome;
  // Warms the page cache and the font caches for both.
  { LaunchedProgram warm(MELLIWAX_PROGRAM, profile.home()); }
  { LaunchedProgram warm(BARE_WINDOW_PROGRAM, bareHome.path()); }
  for (auto _ : state) {
    std::vector<double> bare;
    std::vector<double> melliwax;
    for (int i = 0; i < kLaunches; ++i) {
      bare.push_back(LaunchedProgram(BARE_WINDOW_PROGRAM, bareHome.path()).timeToFirstMap().count());
      melliwax.push_back(LaunchedProgram(MELLIWAX_PROGRAM, profile.home()).timeToFirstMap().count());
    }
    const double bareMedian = median(bare);
    const double melliwaxMedian = median(melliwax);
    std::printf(
        "exec -> first map, %d sessions: bare gtkmm %.1f ms, melliwax %.1f ms, ratio %.2f (medians of %d)\n",
        sessions, bareMedian, melliwaxMedian, melliwaxMedian / bareMedian, kLaunches);
    state.counters["bare_ms"] = bareMedian;
    state.counters["melliwax_ms"] = melliwaxMedian;
    state.counters["ratio"] = melliwaxMedian / bareMedian;
  }
}

BENCHMARK(BM_ExecToFirstMap)->Arg(0)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace melliwax::bench

BENCHMARK_MAIN();
