// Statistics and session writes on a database of realistic size: 50 gardens, 5,000 flowers
// and 100,000 focus sessions over eight years, a tenth of them abandoned.
#include <benchmark/benchmark.h>

#include <random>

#include "garden_fixture.h"
#include "pages/storage_snapshot.h"
#include "pages/storage_texts.h"
#include "services/id_generator.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;

constexpr int kGardens = 50;
// Keep this a multiple of kGardens. Each garden then holds exactly 5000 / 50 = 100 flowers, the
// count stored in its row, and a session's flower and garden, picked by separate remainders, still
// belong together.
constexpr int kFlowers = 5000;
constexpr int kSessions = 100000;

// One database shared by all benchmarks of the process. Nothing resets it between them, so what a
// writing benchmark changes stays visible to those that run after it.
class LargeHive {
 public:
  static LargeHive& instance() {
    // Built on the first call and kept until the process ends. The library may call a benchmark
    // function several times while it looks for an iteration count, and this keeps the filling
    // from being repeated.
    static LargeHive hive;
    return hive;
  }

  testing::GardenFixture fixture;
  TimePoint day;  // a day in the middle of the data
  // In insertion order, so a benchmark can pick a session by index without querying for it.
  std::vector<std::string> sessionIds;

 private:
  LargeHive() {
    auto& clock = fixture.clock;
    // A fixed time, set before now() is read, so that begin, end and day are the same dates in
    // each run.
    clock.setWallTime(std::chrono::sys_days(std::chrono::year(2026) / 12 / 14) + 12h);
    const TimePoint end = clock.now();
    const TimePoint begin = end - std::chrono::hours(24 * 365 * 8);
    // 400 days before 14 December 2026 is 9 November 2025, again at 12:00 UTC.
    day = end - std::chrono::hours(24 * 400);
    // The fixed seed repeats the same timestamps from run to run. Flowers and sessions draw from
    // this one generator in turn, so an extra draw among the flowers shifts every session's time.
    std::mt19937 random(7);
    std::vector<std::string> gardens;
    std::vector<std::string> flowers;
    // One transaction for all 105,050 rows, which spares a commit per row. Gardens come first,
    // then flowers, then sessions, because each step uses the ids collected by the earlier ones.
    fixture.database.db().transaction([&](AppTxn& txn) {
      for (int i = 0; i < kGardens; ++i) {
        gardens.push_back(newUuid());
        txn.insert("gardens", {{"id", gardens.back()},
                               {"user_id", fixture.owner},
                               {"name", "Garden " + std::to_string(i)},
                               {"icon_key", "code"},
                               {"sessions", std::int64_t{0}},
                               {"nectar_minutes", std::int64_t{0}},
                               {"flowers", std::int64_t{kFlowers / kGardens}},
                               {"created_at", toEpochMillis(begin)},
                               {"is_default", std::int64_t{i == 0 ? 1 : 0}},
                               {"sort_order", std::int64_t{i}}});
      }
      std::uniform_int_distribution<std::int64_t> when(toEpochMillis(begin), toEpochMillis(end));
      // Flowers are dealt out to the gardens in turn: flower 120 goes to garden 120 % 50 = 20 with
      // sort order 120 / 50 = 2, so positions in a garden run from 0 to 99.
      for (int i = 0; i < kFlowers; ++i) {
        flowers.push_back(newUuid());
        txn.insert("flowers", {{"id", flowers.back()},
                               {"user_id", fixture.owner},
                               {"garden_id", gardens[i % kGardens]},
                               {"title", "Flower " + std::to_string(i)},
                               {"estimated_pomodoros", std::int64_t{1 + i % 7}},
                               {"completed_pomodoros", std::int64_t{0}},
                               {"is_completed", std::int64_t{0}},
                               {"sort_order", std::int64_t{i / kGardens}},
                               {"created_at", when(random)}});
      }
      // Every tenth session is abandoned and counts 0 minutes, though its start still lies 25
      // minutes before its end. Session 5123 gets flower 123 and garden 23, and flower 123 was
      // indeed planted in garden 23.
      for (int i = 0; i < kSessions; ++i) {
        const bool completed = i % 10 != 0;
        const std::int64_t completedAt = when(random);
        sessionIds.push_back(newUuid());
        txn.insert("focus_sessions", {{"id", sessionIds.back()},
                                      {"user_id", fixture.owner},
                                      {"garden_id", gardens[i % kGardens]},
                                      {"flower_id", flowers[i % kFlowers]},
                                      {"started_at", completedAt - 25 * 60000},
                                      {"completed_at", completedAt},
                                      {"duration_minutes", std::int64_t{completed ? 25 : 0}},
                                      {"is_completed", std::int64_t{completed ? 1 : 0}}});
      }
    });
  }
};

// The call is pasted into the loop and evaluated anew on each iteration, while the hive is fetched
// before the loop so that building it is not timed. The cast to void keeps the compiler quiet
// about calls that go through hive and leave stats unused.
#define STATS_BENCHMARK(name, call)                      \
  void name(benchmark::State& state) {                   \
    auto& hive = LargeHive::instance();                  \
    auto& stats = hive.fixture.stats;                    \
    (void)stats;                                         \
    for (auto _ : state) benchmark::DoNotOptimize(call); \
  }                                                      \
  BENCHMARK(name)->Unit(benchmark::kMicrosecond)

STATS_BENCHMARK(TotalHoneyDropsOfADay, stats.totalHoneyDrops(hive.day));
STATS_BENCHMARK(TotalHoneyDropsAllTime, stats.totalHoneyDrops());
STATS_BENCHMARK(GardensVisited, stats.gardensVisited(hive.day));
STATS_BENCHMARK(PeakFocusHour, stats.peakFocusHour(hive.day));
STATS_BENCHMARK(RecentSessions, stats.recentSessions(hive.day));
STATS_BENCHMARK(WeekFocusMinutes, stats.weekFocusMinutes(hive.day));
STATS_BENCHMARK(DayFocusMinutes, stats.dayFocusMinutes(hive.day));
STATS_BENCHMARK(FlowersPlantedOnDay, stats.flowersPlantedOnDay(hive.day));
STATS_BENCHMARK(InterruptedSessions, stats.interruptedSessions(hive.day));
STATS_BENCHMARK(GetAllGardens, hive.fixture.repository.getAllGardens());
STATS_BENCHMARK(GetAllFlowers, hive.fixture.repository.getAllFlowers());
STATS_BENCHMARK(CurrentStreak, stats.currentStreak());
STATS_BENCHMARK(WeekReport, stats.weekReport());

// The ten queries one load of the storage page runs, in its order.
void StoragePageLoad(benchmark::State& state) {
  auto& hive = LargeHive::instance();
  auto& stats = hive.fixture.stats;
  auto& repository = hive.fixture.repository;
  for (auto _ : state) {
    // Each of these queries also has a benchmark of its own above, so a slower page load can be
    // traced to the query behind it.
    benchmark::DoNotOptimize(stats.totalHoneyDrops(hive.day));
    benchmark::DoNotOptimize(stats.gardensVisited(hive.day));
    benchmark::DoNotOptimize(stats.peakFocusHour(hive.day));
    benchmark::DoNotOptimize(stats.recentSessions(hive.day));
    benchmark::DoNotOptimize(stats.weekFocusMinutes(hive.day));
    benchmark::DoNotOptimize(repository.getAllGardens());
    benchmark::DoNotOptimize(repository.getAllFlowers());
    benchmark::DoNotOptimize(stats.dayFocusMinutes(hive.day));
    benchmark::DoNotOptimize(stats.flowersPlantedOnDay(hive.day));
    benchmark::DoNotOptimize(stats.interruptedSessions(hive.day));
  }
}
BENCHMARK(StoragePageLoad)->Unit(benchmark::kMillisecond);

// What the storage page itself reads for a day: the same read its load runs.
void StoragePageSnapshot(benchmark::State& state) {
  auto& hive = LargeHive::instance();
  for (auto _ : state) {
    // The week's start is worked out inside the loop, so its cost is part of the figure.
    benchmark::DoNotOptimize(StorageSnapshot::read(hive.fixture.stats, hive.fixture.repository, hive.day,
                                                   storageWeekStart(hive.day)));
  }
}
BENCHMARK(StoragePageSnapshot)->Unit(benchmark::kMillisecond);

// The weekly report page's load: the week's report, the streak and the gardens for its name.
void WeeklyReportPageLoad(benchmark::State& state) {
  auto& hive = LargeHive::instance();
  for (auto _ : state) {
    benchmark::DoNotOptimize(hive.fixture.stats.weekReport());
    benchmark::DoNotOptimize(hive.fixture.stats.currentStreak());
    benchmark::DoNotOptimize(hive.fixture.repository.getAllGardens());
  }
}
BENCHMARK(WeeklyReportPageLoad)->Unit(benchmark::kMillisecond);

// Registered after the reading benchmarks, which by default run in registration order and so meet
// the data as the constructor left it.
void RecordSession(benchmark::State& state) {
  auto& hive = LargeHive::instance();
  auto& fixture = hive.fixture;
  // Read once outside the loop, so that only the write is timed. The index 1 below needs at least
  // two gardens.
  const auto gardens = fixture.repository.getAllGardens();
  for (auto _ : state) {
    fixture.repository.recordSession(fixture.clock.now(), 25, std::nullopt, gardens[1].id,
                                     fixture.clock.now() - 25min);
  }
}
BENCHMARK(RecordSession)->Unit(benchmark::kMicrosecond);

void AssignSession(benchmark::State& state) {
  auto& hive = LargeHive::instance();
  const auto gardens = hive.fixture.repository.getAllGardens();
  std::size_t i = 0;
  for (auto _ : state) {
    // Walks the sessions in insertion order and wraps at the end, so i = 100,003 comes back to
    // session 3. The target alternates between the first two gardens listed.
    hive.fixture.repository.assignSession(hive.sessionIds[i % hive.sessionIds.size()], gardens[i % 2].id,
                                          std::nullopt);
    ++i;
  }
}
BENCHMARK(AssignSession)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace melliwax

// When a filter selects only some benchmarks, the first of them to run builds the hive.
BENCHMARK_MAIN();
