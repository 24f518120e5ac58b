// First sync of 50,000 rows (gardens, flowers and focus sessions of one account on the local
// backend) into a fresh database: melliwax's client and the official @powersync/node client
// side by side on the same server, each timed from connect to has-synced; then the process CPU
// time each spends over 20 s connected and idle afterwards. Prints both and their ratio, and
// the longest the main loop went without turning during melliwax's sync.
#include <sys/resource.h>

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

#include "local_backend.h"
#include "powersync_node_peer.h"
#include "sync/sync_stream_client.h"
#include "temp_database.h"
#include "utils/main_loop_post.h"

namespace {

using devbackend::testing::LocalBackend;
using melliwax::testing::PowerSyncNodePeer;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kGardens = 1'000, kFlowers = 9'000, kSessions = 40'000;
constexpr int kRows = kGardens + kFlowers + kSessions;
constexpr auto kIdleSpan = std::chrono::seconds(20);
constexpr char kPassword[] = "correct horse 7";
const std::filesystem::path kClients{MELLIWAX_NODE_CLIENTS};

struct Account {
  std::string email;
  std::string userId;
  std::string token;
};

// One account whose rows are written straight into the server's tables, once per run.
const Account& seededAccount() {
  static const Account account = [] {
    auto& backend = LocalBackend::shared();
    Account made;
    made.email = devbackend::testing::uniqueEmail("first-sync");
    const auto session = backend.signUp(made.email, kPassword);
    made.userId = session["user"]["id"];
    made.token = session["access_token"];
    const std::string owner = "'" + made.userId + "'";
    backend.sql(
        "insert into public.gardens (id, user_id, name, accent_color, icon_key, icon_color, icon_background, "
        "sessions, nectar_minutes, flowers, created_at, is_default, sort_order) "
        "select 'g-' || n, " +
        owner +
        ", 'Garden ' || n, 4294101580, 'spa', 4294101580, 4294698672, 40, 1000, 9, "
        "1790000000000 + n, (n = 1)::int, n from generate_series(1, " +
        std::to_string(kGardens) + ") n");
    backend.sql(
        "insert into public.flowers (id, user_id, garden_id, title, estimated_pomodoros, "
        "completed_pomodoros, "
        "is_completed, scheduled_date, sort_order, created_at) "
        "select 'f-' || n, " +
        owner + ", 'g-' || (1 + n % " + std::to_string(kGardens) +
        "), 'Flower ' || n, "
        "1 + n % 7, n % 4, (n % 4 = 3)::int, case when n % 3 = 0 then 1790000000000 + n * 1000 end, n, "
        "1790000000000 + n from generate_series(1, " +
        std::to_string(kFlowers) + ") n");
    backend.sql(
        "insert into public.focus_sessions (id, user_id, garden_id, flower_id, started_at, completed_at, "
        "duration_minutes, is_completed) "
        "select 's-' || n, " +
        owner + ", 'g-' || (1 + n % " + std::to_string(kGardens) + "), 'f-' || (1 + n % " +
        std::to_string(kFlowers) +
        "), 1790000000000 + n::bigint * 1800000, 1790000000000 + n::bigint * 1800000 + 1500000, 25, "
        "(n % 10 <> 0)::int from generate_series(1, " +
        std::to_string(kSessions) + ") n");
    return made;
  }();
  return account;
}

// Credentials of the seeded account; nothing is written locally, so nothing is uploaded.
class BenchConnector final : public melliwax::sync::SyncConnector {
 public:
  void fetchCredentials(CredentialsDone done) override {
    done(melliwax::sync::SyncCredentials{LocalBackend::shared().url(), seededAccount().token,
                                         seededAccount().userId, std::nullopt},
         nullptr);
  }
  void invalidateCredentials() override {}
  void uploadData(melliwax::sync::SyncDatabase&, UploadDone done) override { done(nullptr); }
};

double processCpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto millis = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return millis(usage.ru_utime) + millis(usage.ru_stime);
}

// The longest the main loop went without turning while it was watched: what a window would
// have been frozen for.
class StallWatch {
 public:
  StallWatch() : last_(Clock::now()), source_(g_timeout_add(kPeriodMs, &StallWatch::tick, this)) {}
  ~StallWatch() { g_source_remove(source_); }
  StallWatch(const StallWatch&) = delete;
  StallWatch& operator=(const StallWatch&) = delete;

  // The stall still going on counts too: the loop may have stopped right after one.
  Milliseconds longest() const { return std::max<Milliseconds>(longest_, Clock::now() - last_); }

 private:
  static constexpr guint kPeriodMs = 5;

  static gboolean tick(gpointer data) {
    auto* self = static_cast<StallWatch*>(data);
    const auto now = Clock::now();
    self->longest_ = std::max<Milliseconds>(self->longest_, now - self->last_);
    self->last_ = now;
    return G_SOURCE_CONTINUE;
  }

  Clock::time_point last_;
  Milliseconds longest_{0};
  guint source_;
};

// Runs the main loop until `done` holds or `limit` passed; the loop sleeps in between.
bool runMainLoopUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  const guint wake = g_timeout_add(
      100, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(wake);
  return done();
}

void runMainLoopFor(std::chrono::seconds span) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_timeout_add_seconds(
      static_cast<guint>(span.count()),
      [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
      },
      loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

std::int64_t countRows(melliwax::testing::TempDatabase& database) {
  std::int64_t total = 0;
  for (const char* table : {"gardens", "flowers", "focus_sessions"}) {
    total += melliwax::firstIntValue(database.db().rawQuery(std::string("SELECT COUNT(*) FROM ") + table))
                 .value_or(0);
  }
  return total;
}

// The client's warnings (a cut stream, a retry) show beside the figures they may explain.
melliwax::sync::SyncStreamOptions streamOptions() {
  melliwax::sync::SyncStreamOptions options;
  options.log = [](const std::string& message) {
    std::fprintf(stderr, "melliwax sync: %s\n", message.c_str());
  };
  return options;
}

// The latest figures of each side, for the summary after the run.
std::optional<double> melliwaxFirstSync, melliwaxStall, nodeFirstSync, melliwaxIdleCpu, nodeIdleCpu;

void BM_MelliwaxFirstSync(benchmark::State& state) {
  seededAccount();
  for (auto _ : state) {
    melliwax::testing::TempDatabase database;
    melliwax::sync::SyncStreamClient client(database.database(), &melliwax::postToMainLoop, streamOptions());
    const auto start = Clock::now();
    const StallWatch stalls;
    client.connect(std::make_shared<BenchConnector>());
    const bool synced =
        runMainLoopUntil([&] { return client.status().hasSynced; }, std::chrono::seconds(300));
    const Milliseconds took = Clock::now() - start;
    state.SetIterationTime(took.count() / 1000);
    state.counters["stall_ms"] = stalls.longest().count();
    melliwaxFirstSync = took.count();
    melliwaxStall = stalls.longest().count();
    client.disconnect();
    const auto rows = countRows(database);
    state.counters["rows"] = static_cast<double>(rows);
    if (!synced || rows != kRows) state.SkipWithError("the first sync did not bring every row");
  }
}
BENCHMARK(BM_MelliwaxFirstSync)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

// Seeds the account and tells whether the official client can run here; the benchmark is
// skipped with the reason when it cannot.
bool nodeClientReady(benchmark::State& state) {
  seededAccount();
  if (const auto reason = PowerSyncNodePeer::unavailableReason(kClients)) {
    state.SkipWithError(reason->c_str());
    return false;
  }
  return true;
}

void signInNodePeer(PowerSyncNodePeer& peer) {
  peer.open(LocalBackend::shared().url(), LocalBackend::shared().key(), seededAccount().email, kPassword);
}

void BM_NodeFirstSync(benchmark::State& state) {
  if (!nodeClientReady(state)) return;
  for (auto _ : state) {
    PowerSyncNodePeer peer(kClients);
    signInNodePeer(peer);
    const Milliseconds took = peer.connect(std::chrono::seconds(300));
    state.SetIterationTime(took.count() / 1000);
    nodeFirstSync = took.count();
    const auto rows = peer.query(
        "SELECT (SELECT COUNT(*) FROM gardens) + (SELECT COUNT(*) FROM flowers) + "
        "(SELECT COUNT(*) FROM focus_sessions) AS n")[0]["n"];
    state.counters["rows"] = rows.get<double>();
    peer.request({{"op", "close"}});
    if (rows != kRows) state.SkipWithError("the first sync did not bring every row");
  }
}
BENCHMARK(BM_NodeFirstSync)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

// CPU time of the process over the idle span, after the first sync, while the stream stays open.
void BM_MelliwaxIdleCpu(benchmark::State& state) {
  seededAccount();
  for (auto _ : state) {
    melliwax::testing::TempDatabase database;
    melliwax::sync::SyncStreamClient client(database.database(), &melliwax::postToMainLoop, streamOptions());
    client.connect(std::make_shared<BenchConnector>());
    if (!runMainLoopUntil([&] { return client.status().hasSynced; }, std::chrono::seconds(300))) {
      state.SkipWithError("the first sync did not finish");
      return;
    }
    const double before = processCpuMilliseconds();
    runMainLoopFor(kIdleSpan);
    const double spent = processCpuMilliseconds() - before;
    state.SetIterationTime(static_cast<double>(kIdleSpan.count()));
    state.counters["cpu_ms"] = spent;
    state.counters["still_connected"] = client.status().connected ? 1 : 0;
    melliwaxIdleCpu = spent;
    client.disconnect();
  }
}
BENCHMARK(BM_MelliwaxIdleCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

void BM_NodeIdleCpu(benchmark::State& state) {
  if (!nodeClientReady(state)) return;
  for (auto _ : state) {
    PowerSyncNodePeer peer(kClients);
    signInNodePeer(peer);
    peer.connect(std::chrono::seconds(300));
    const double spent =
        peer.request({{"op", "cpu"}, {"seconds", kIdleSpan.count()}}, kIdleSpan + std::chrono::seconds(60))
            .at("milliseconds")
            .get<double>();
    state.SetIterationTime(static_cast<double>(kIdleSpan.count()));
    state.counters["cpu_ms"] = spent;
    state.counters["still_connected"] = peer.state().at("connected").get<bool>() ? 1 : 0;
    nodeIdleCpu = spent;
    peer.request({{"op", "close"}});
  }
}
BENCHMARK(BM_NodeIdleCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

void printSummary() {
  std::printf("\nFirst sync of %d rows, connect to has-synced (last run of each):\n", kRows);
  if (melliwaxFirstSync) {
    std::printf("  melliwax            %8.0f ms (the main loop stood still for at most %.0f ms)\n",
                *melliwaxFirstSync, *melliwaxStall);
  }
  if (nodeFirstSync) std::printf("  @powersync/node     %8.0f ms\n", *nodeFirstSync);
  if (melliwaxFirstSync && nodeFirstSync) {
    std::printf("  melliwax / Node     %8.2f\n", *melliwaxFirstSync / *nodeFirstSync);
  }
  std::printf("CPU time over %lld s connected and idle after the first sync:\n",
              static_cast<long long>(kIdleSpan.count()));
  if (melliwaxIdleCpu) std::printf("  melliwax            %8.1f ms\n", *melliwaxIdleCpu);
  if (nodeIdleCpu) std::printf("  @powersync/node     %8.1f ms\n", *nodeIdleCpu);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printSummary();
  return 0;
}
