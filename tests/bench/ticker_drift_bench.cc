// Measures how far the real one-second ticker of the focus and break countdowns strays from
// whole seconds after its start on the GLib main loop, over 120 ticks (two minutes). Prints
// the drift of each tick and the largest one; asserts nothing.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "utils/clock.h"
#include "utils/second_ticker.h"
#include "utils/timers.h"

namespace {

using Micros = std::chrono::duration<double, std::micro>;

void BM_TickerDriftOver120Seconds(benchmark::State& state) {
  for (auto _ : state) {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    melliwax::SecondTicker ticker(melliwax::Clock::system(), melliwax::TimerFactory::mainLoop());
    const auto start = std::chrono::steady_clock::now();
    int ticks = 0;
    double worst = 0;
    double last = 0;
    ticker.start([&] {
      ++ticks;
      const auto expected = start + std::chrono::seconds(ticks);
      last = Micros(std::chrono::steady_clock::now() - expected).count();
      worst = std::max(worst, last);
      if (ticks % 10 == 0) std::printf("tick %3d: %+8.0f us after start + %d s\n", ticks, last, ticks);
      if (ticks == 120) {
        ticker.stop();
        g_main_loop_quit(loop);
      }
    });
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    std::printf("after 120 ticks: drift %+.0f us, worst %+.0f us\n", last, worst);
    state.counters["final_drift_us"] = last;
    state.counters["worst_drift_us"] = worst;
  }
}

BENCHMARK(BM_TickerDriftOver120Seconds)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
