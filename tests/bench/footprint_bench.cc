// What the real program costs while it runs, on a warm profile under the X server of DISPLAY:
// resident memory after start (beside a bare gtkmm window) and with the focus page open, and
// the CPU it takes while the focus page counts down, silent and with white noise playing (into
// whatever sink GStreamer finds; with no sound server that is its fake sink, which still
// decodes in real time). Prints the figures; asserts nothing. MELLIWAX_BENCH_BASELINE=<another
// build's melliwax> measures that build too, on the same profile and in turn with this one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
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

// The program measured, and the build to compare it with when one is given.
std::vector<std::pair<std::string, std::string>> programs() {
  std::vector<std::pair<std::string, std::string>> measured{{"melliwax", MELLIWAX_PROGRAM}};
  if (const char* baseline = std::getenv("MELLIWAX_BENCH_BASELINE"))
    measured.emplace_back("baseline", baseline);
  return measured;
}

void BM_ResidentMemory(benchmark::State& state) {
  BenchProfile profile(MELLIWAX_PROGRAM, 0);
  TemporaryHome bareHome;
  const auto measured = programs();
  for (auto _ : state) {
    std::vector<double> bare;
    std::vector<std::vector<double>> started(measured.size());
    std::vector<std::vector<double>> focusOpen(measured.size());
    for (int i = 0; i < kLaunches; ++i) {
      bare.push_back(residentAfterSettling(BARE_WINDOW_PROGRAM, bareHome.path()));
      for (std::size_t p = 0; p < measured.size(); ++p) {
        profile.clearRunningInterval();
        started[p].push_back(residentAfterSettling(measured[p].second.c_str(), profile.home()));
        profile.saveRunningInterval(false);
        focusOpen[p].push_back(residentAfterSettling(measured[p].second.c_str(), profile.home()));
      }
    }
    std::printf("resident memory (medians of %d): bare gtkmm %.1f MiB\n", kLaunches, median(bare));
    state.counters["bare_MiB"] = median(bare);
    for (std::size_t p = 0; p < measured.size(); ++p) {
      const std::string& name = measured[p].first;
      std::printf("  %s: after start %.1f MiB, with the focus page open %.1f MiB\n", name.c_str(),
                  median(started[p]), median(focusOpen[p]));
      state.counters[name + "_started_MiB"] = median(started[p]);
      state.counters[name + "_focus_MiB"] = median(focusOpen[p]);
    }
  }
}

void BM_CountingCpu(benchmark::State& state) {
  const bool whiteNoise = state.range(0) != 0;
  BenchProfile profile(MELLIWAX_PROGRAM, 0);
  for (auto _ : state) {
    for (const auto& [name, binary] : programs()) {
      profile.saveRunningInterval(whiteNoise);
      LaunchedProgram program(binary, profile.home());
      std::this_thread::sleep_for(kSettle);
      const double before = program.cpuSeconds();
      const auto threadsBefore = program.threadCpuNanoseconds();
      std::this_thread::sleep_for(kCountingWindow);
      const double used = program.cpuSeconds() - before;
      double threadsUsed = 0;
      for (const auto& [thread, nanoseconds] : program.threadCpuNanoseconds()) {
        const auto earlier = threadsBefore.find(thread);
        threadsUsed +=
            1e-9 * static_cast<double>(nanoseconds - (earlier == threadsBefore.end() ? 0 : earlier->second));
      }
      const double window = std::chrono::duration<double>(kCountingWindow).count();
      const double percent = 100 * used / window;
      std::printf(
          "CPU while the focus page counts down%s, %s: %.2f %% of a core over %lld s (%.3f %% by the "
          "threads' own counts)\n",
          whiteNoise ? " with white noise" : "", name.c_str(), percent,
          static_cast<long long>(kCountingWindow.count()), 100 * threadsUsed / window);
      state.counters[name + "_cpu_percent"] = percent;
      state.counters[name + "_thread_cpu_percent"] = 100 * threadsUsed / window;
    }
  }
}

BENCHMARK(BM_ResidentMemory)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CountingCpu)->ArgName("white_noise")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace melliwax::bench

BENCHMARK_MAIN();
