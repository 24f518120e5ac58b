// What the real program costs while it runs, on a warm profile under the X server of DISPLAY:
// resident memory after start (beside a bare gtkmm window) and with the focus page open, and
// the CPU it takes while the focus page counts down, silent and with white noise playing (into
// whatever sink GStreamer finds; with no sound server that is its fake sink, which still
// decodes in real time). Prints the figures; asserts nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "bench_profile.h"
#include "launched_program.h"

namespace melliwax::bench {
namespace {

using namespace std::chrono_literals;

constexpr int kLaunches = 3;
// Long enough for the start-up's idle work, the first ticks and the focus page's entrance.
constexpr auto kSettle = 4s;
constexpr auto kCountingWindow = 60s;

double residentAfterSettling(const char* binary, const std::filesystem::path& home) {
  LaunchedProgram program(binary, home);
  std::this_thread::sleep_for(kSettle);
  return program.residentMiB();
}

void BM_ResidentMemory(benchmark::State& state) {
  BenchProfile profile(MELLIWAX_PROGRAM, 0);
  TemporaryHome bareHome;
  for (auto _ : state) {
    std::vector<double> bare;
    std::vector<double> started;
    std::vector<double> focusOpen;
    for (int i = 0; i < kLaunches; ++i) {
      bare.push_back(residentAfterSettling(BARE_WINDOW_PROGRAM, bareHome.path()));
      profile.clearRunningInterval();
      started.push_back(residentAfterSettling(MELLIWAX_PROGRAM, profile.home()));
      profile.saveRunningInterval(false);
      focusOpen.push_back(residentAfterSettling(MELLIWAX_PROGRAM, profile.home()));
    }
    std::printf(
        "resident memory: bare gtkmm %.1f MiB, melliwax after start %.1f MiB, with the focus page open "
        "%.1f MiB (medians of %d)\n",
        median(bare), median(started), median(focusOpen), kLaunches);
    state.counters["bare_MiB"] = median(bare);
    state.counters["started_MiB"] = median(started);
    state.counters["focus_MiB"] = median(focusOpen);
  }
}

void BM_CountingCpu(benchmark::State& state) {
  const bool whiteNoise = state.range(0) != 0;
  BenchProfile profile(MELLIWAX_PROGRAM, 0);
  for (auto _ : state) {
    profile.saveRunningInterval(whiteNoise);
    LaunchedProgram program(MELLIWAX_PROGRAM, profile.home());
    std::this_thread::sleep_for(kSettle);
    const double before = program.cpuSeconds();
    std::this_thread::sleep_for(kCountingWindow);
    const double used = program.cpuSeconds() - before;
    const double percent = 100 * used / std::chrono::duration<double>(kCountingWindow).count();
    std::printf("CPU while the focus page counts down%s: %.2f %% of a core over %lld s\n",
                whiteNoise ? " with white noise" : "", percent,
                static_cast<long long>(kCountingWindow.count()));
    state.counters["cpu_percent"] = percent;
  }
}

BENCHMARK(BM_ResidentMemory)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CountingCpu)->ArgName("white_noise")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace melliwax::bench

BENCHMARK_MAIN();
