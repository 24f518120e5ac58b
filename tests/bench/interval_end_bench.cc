// How late the end of a focus interval lands after its planned end, with the alert on and the
// real sound service (GStreamer, into whatever sink it finds; with no sound server that is its
// fake sink) used for the first time in the process, as in a run of the program with the white
// noise off. The interval is a continued one that ends a few seconds after the start. One
// interval per process, since the framework starts only once: run it several times. Prints the
// figure; asserts nothing.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "audio_players/audio_players_plugin.h"
#include "focus_fixture.h"
#include "services/focus_session_engine.h"
#include "utils/timers.h"

namespace melliwax {
namespace {

using Millis = std::chrono::duration<double, std::milli>;
constexpr auto kLeft = std::chrono::seconds(8);

void BM_IntervalEndAfterItsPlannedEnd(benchmark::State& state) {
  for (auto _ : state) {
    testing::FocusFixture fixture;
    fixture.preferences.setBool(preference::kAlertEnabled, true);
    const auto players = createGStreamerAudioPlayers();
    std::unique_ptr<SoundService> sound;
    const FocusSessionServices base = fixture.services();
    const FocusSessionServices services{base.repository,
                                        base.preferences,
                                        base.activeFocus,
                                        base.wakeLock,
                                        base.notifications,
                                        base.haptics,
                                        base.analytics,
                                        Clock::system(),
                                        TimerFactory::mainLoop(),
                                        [&]() -> SoundService& {
                                          if (!sound) {
                                            sound = std::make_unique<SoundService>(players->createPlayer(),
                                                                                   players->createPlayer());
                                          }
                                          return *sound;
                                        },
                                        base.setTrayTitle,
                                        base.maybeShowFirstHarvestPrompt,
                                        base.logger};
    FocusSessionInputs inputs;
    inputs.workMinutes = 1;
    inputs.resumeStartedAt = Clock::system().now() - (std::chrono::minutes(1) - kLeft);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::chrono::steady_clock::time_point ended;
    FocusSessionEngine engine(inputs, services);
    // The engine counts from its start: the last of the seconds left is due then.
    const auto start = std::chrono::steady_clock::now();
    auto connection = engine.signalChanged().connect([&] {
      if (engine.completed() && ended == std::chrono::steady_clock::time_point{}) {
        ended = std::chrono::steady_clock::now();
        g_main_loop_quit(loop);
      }
    });
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    const double late = Millis(ended - (start + kLeft)).count();
    std::printf("end of the interval: %+.1f ms after its planned end\n", late);
    state.counters["late_ms"] = late;
  }
}

BENCHMARK(BM_IntervalEndAfterItsPlannedEnd)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace melliwax

BENCHMARK_MAIN();
