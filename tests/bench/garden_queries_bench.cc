// The queries the garden page and the garden detail page run on one load, on a database of
// realistic size in a real encrypted file: 50 gardens, 2,000 flowers and 100,000 focus
// sessions over eight years, a tenth of them abandoned. Every load is one repetition of one
// iteration, so the median and max printed are those of single page loads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "garden_fixture.h"
#include "services/id_generator.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;

constexpr int kGardens = 50;
constexpr int kFlowers = 2000;
constexpr int kSessions = 100000;
constexpr int kLoads = 200;

class GardenHive {
 public:
  static GardenHive& instance() {
    static GardenHive hive;
    return hive;
  }

  testing::GardenFixture fixture;
  std::vector<std::string> gardenIds;

 private:
  GardenHive() {
    auto& clock = fixture.clock;
    clock.setWallTime(std::chrono::sys_days(std::chrono::year(2026) / 12 / 14) + 12h);
    const TimePoint end = clock.now();
    const TimePoint begin = end - std::chrono::hours(24 * 365 * 8);
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int64_t> when(toEpochMillis(begin), toEpochMillis(end));
    // Planned dates from a month back to a month ahead, so some fall on today.
    std::uniform_int_distribution<std::int64_t> planned(toEpochMillis(end - 24h * 30),
                                                        toEpochMillis(end + 24h * 30));
    std::vector<std::string> flowers;
    std::vector<std::int64_t> sessions(kGardens, 0);
    std::vector<std::int64_t> minutes(kGardens, 0);
    fixture.database.db().transaction([&](AppTxn& txn) {
      for (int i = 0; i < kFlowers; ++i) {
        flowers.push_back(newUuid());
        txn.insert("flowers", {{"id", flowers.back()},
                               {"user_id", fixture.owner},
                               {"garden_id", ""},
                               {"title", "Flower " + std::to_string(i)},
                               {"estimated_pomodoros", std::int64_t{1 + i % 7}},
                               {"completed_pomodoros", std::int64_t{0}},
                               {"is_completed", std::int64_t{i % 3 == 0 ? 1 : 0}},
                               {"scheduled_date", i % 2 == 0 ? SqlValue(planned(random)) : SqlValue(nullptr)},
                               {"sort_order", std::int64_t{i / kGardens}},
                               {"created_at", when(random)}});
      }
      for (int i = 0; i < kGardens; ++i) gardenIds.push_back(newUuid());
      for (int i = 0; i < kFlowers; ++i) {
        txn.update("flowers", {{"garden_id", gardenIds[i % kGardens]}}, "id = ?", {flowers[i]});
      }
      for (int i = 0; i < kSessions; ++i) {
        const bool completed = i % 10 != 0;
        const std::int64_t completedAt = when(random);
        const int garden = i % kGardens;
        if (completed) {
          ++sessions[garden];
          minutes[garden] += 25;
        }
        txn.insert("focus_sessions", {{"id", newUuid()},
                                      {"user_id", fixture.owner},
                                      {"garden_id", gardenIds[garden]},
                                      {"flower_id", flowers[(i / kGardens * kGardens + garden) % kFlowers]},
                                      {"started_at", completedAt - 25 * 60000},
                                      {"completed_at", completedAt},
                                      {"duration_minutes", std::int64_t{completed ? 25 : 0}},
                                      {"is_completed", std::int64_t{completed ? 1 : 0}}});
      }
      for (int i = 0; i < kGardens; ++i) {
        txn.insert("gardens", {{"id", gardenIds[i]},
                               {"user_id", fixture.owner},
                               {"name", "Garden " + std::to_string(i)},
                               {"icon_key", "code"},
                               {"sessions", sessions[i]},
                               {"nectar_minutes", minutes[i]},
                               {"flowers", std::int64_t{kFlowers / kGardens}},
                               {"created_at", toEpochMillis(begin)},
                               {"is_default", std::int64_t{i == 0 ? 1 : 0}},
                               {"sort_order", std::int64_t{i}}});
      }
    });
  }
};

double maximum(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

#define PAGE_BENCHMARK(name, body)                 \
  void name(benchmark::State& state) {             \
    auto& hive = GardenHive::instance();           \
    auto& repository = hive.fixture.repository;    \
    const std::string& garden = hive.gardenIds[7]; \
    (void)garden;                                  \
    for (auto _ : state) body                      \
  }                                                \
  BENCHMARK(name)                                  \
      ->Unit(benchmark::kMillisecond)              \
      ->Iterations(1)                              \
      ->Repetitions(kLoads)                        \
      ->ComputeStatistics("max", maximum)          \
      ->ReportAggregatesOnly(true)

// One load of the garden page, in its order.
PAGE_BENCHMARK(GardenPageLoad, {
  benchmark::DoNotOptimize(repository.getAllGardens());
  benchmark::DoNotOptimize(repository.getTodayFlowers());
  benchmark::DoNotOptimize(repository.getScheduledFlowers());
});

// One load of a garden's detail page: its flowers, the first pages of harvests and spilled
// nectar (21 rows: 20 shown, one to tell whether there are more), the garden, and the lists
// the harvest assignment offers.
PAGE_BENCHMARK(GardenDetailPageLoad, {
  benchmark::DoNotOptimize(repository.getFlowers(garden));
  benchmark::DoNotOptimize(repository.getSessions(garden, true, 21));
  benchmark::DoNotOptimize(repository.getSessions(garden, false, 21));
  benchmark::DoNotOptimize(repository.getGarden(garden));
  benchmark::DoNotOptimize(repository.getAllGardens());
  benchmark::DoNotOptimize(repository.getAllFlowers());
});

PAGE_BENCHMARK(LoadMoreHarvests, { benchmark::DoNotOptimize(repository.getSessions(garden, true, 21, 20)); });

// The garden holds 1,800 harvests; a user who pressed "Load more" 80 times.
PAGE_BENCHMARK(LoadMoreHarvestsDeep,
               { benchmark::DoNotOptimize(repository.getSessions(garden, true, 21, 1600)); });

PAGE_BENCHMARK(LoadMoreSpilledNectar,
               { benchmark::DoNotOptimize(repository.getSessions(garden, false, 21, 20)); });

PAGE_BENCHMARK(GetAllGardens, { benchmark::DoNotOptimize(repository.getAllGardens()); });
PAGE_BENCHMARK(GetTodayFlowers, { benchmark::DoNotOptimize(repository.getTodayFlowers()); });
PAGE_BENCHMARK(GetScheduledFlowers, { benchmark::DoNotOptimize(repository.getScheduledFlowers()); });
PAGE_BENCHMARK(GetFlowersOfAGarden, { benchmark::DoNotOptimize(repository.getFlowers(garden)); });
PAGE_BENCHMARK(GetAllFlowers, { benchmark::DoNotOptimize(repository.getAllFlowers()); });
PAGE_BENCHMARK(FirstHarvests, { benchmark::DoNotOptimize(repository.getSessions(garden, true, 21)); });
PAGE_BENCHMARK(FirstSpilledNectar, { benchmark::DoNotOptimize(repository.getSessions(garden, false, 21)); });

}  // namespace
}  // namespace melliwax

BENCHMARK_MAIN();
