// Load on the local backend (a live temporary cluster): 20 sync streams of one account while
// REST writes arrive at 1,000 per second for 10 seconds, checking that every stream receives
// every op exactly once; and the time a fresh client needs for a 50,000-row first sync.
#include "local_backend.h"
#include "stream_reader.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

namespace {

using devbackend::testing::json;
using devbackend::testing::LocalBackend;
using devbackend::testing::StreamReader;
using Clock = std::chrono::steady_clock;

// With no buckets the request asks for everything from the start; a reconnect names the bucket and
// the op id to continue after.
json streamRequest(const json& buckets = json::array()) {
  return {{"buckets", buckets}, {"raw_data", true}, {"client_id", "bench"}, {"include_checksum", true}};
}

// Follows one account's stream as a client does: the op ids it delivered, the last completed
// checkpoint, and a reconnect resuming after the last stored op when the server ends the stream
// (it does when a reader has not taken its data for a while, which a loaded machine can cause).
struct Follower {
  Follower(const std::string& token, const std::string& owner)
      : token(token),
        bucket("user_data[\"" + owner + "\"]"),
        stream(std::make_unique<StreamReader>(LocalBackend::shared().port(), token, streamRequest())),
        thread([this] { follow(); }) {}
  ~Follower() { finish(); }
  // May be called repeatedly, as the destructor does after an explicit call. The join also makes
  // ids readable from the calling thread, since that vector has no lock.
  void finish() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
  void follow() {
    while (!stop) {
      // The 200 ms limit bounds how long a stop request goes unnoticed on a quiet stream. An empty
      // result means either a timeout or an ended stream, and ended() tells them apart.
      auto line = stream->next(std::chrono::milliseconds(200));
      if (!line) {
        if (stream->ended()) reconnect();
        continue;
      }
      if (line->contains("data")) {
        // Ids are kept in order of arrival with repeats included, so that the benchmark can detect
        // an op delivered twice.
        for (const auto& op : (*line)["data"]["data"])
          ids.push_back(std::stoll(op["op_id"].get<std::string>()));
      } else if (line->contains("checkpoint_complete")) {
        completed = std::stoll((*line)["checkpoint_complete"]["last_op_id"].get<std::string>());
      }
    }
  }
  void reconnect() {
    ++reconnects;
    // After ops 5, 6 and 9 the new stream continues after "9"; with nothing received yet it starts
    // from "0".
    std::string after = std::to_string(ids.empty() ? 0 : ids.back());
    stream =
        std::make_unique<StreamReader>(LocalBackend::shared().port(), token,
                                       streamRequest(json::array({{{"name", bucket}, {"after", after}}})));
  }
  std::string token;
  std::string bucket;
  std::unique_ptr<StreamReader> stream;
  std::vector<long long> ids;
  // Atomic because the benchmark thread polls it while the follower's thread is still writing.
  std::atomic<long long> completed{0};
  std::atomic<int> reconnects{0};
  std::atomic<bool> stop{false};
  // Declared last because members are initialized in this order: the thread starts running
  // follow() at once and needs all the others built.
  std::thread thread;
};

void BM_StreamsUnderWriteLoad(benchmark::State& state) {
  const int streams = 20, writers = 10, perSecond = 1000, seconds = 10;
  auto& backend = LocalBackend::shared();
  auto session = backend.signUp(devbackend::testing::uniqueEmail("load"));
  std::string token = session["access_token"], owner = session["user"]["id"];
  for (auto _ : state) {
    std::vector<std::unique_ptr<Follower>> followers;
    // Each follower's thread holds its address, so the followers live behind pointers and stay put
    // when the vector grows. They are created before the first write is sent.
    for (int i = 0; i < streams; ++i) followers.push_back(std::make_unique<Follower>(token, owner));
    std::atomic<int> written{0}, failed{0};
    std::mutex reasonsMutex;
    // A set, so that a reason repeated by many writes is printed once.
    std::set<std::string> reasons;
    auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
      threads.emplace_back([&, w] {
        httplib::Client client("127.0.0.1", backend.port());
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        // A busy shared machine can hold a reply for seconds; that is slowness, not a failure.
        client.set_read_timeout(30, 0);
        httplib::Headers headers = {{"apikey", backend.key()}, {"Authorization", "Bearer " + token}};
        // 1,000 per second * 10 seconds / 10 writers = 1,000 writes for each.
        int mine = perSecond * seconds / writers;
        // Write 50 is due at 1,000,000 * 50 * 10 / 1,000 = 500,000 microseconds, half a second in.
        // Due times count from the common start, so a writer that falls behind catches up instead
        // of lowering the rate. The LL suffix matters: write 999 reaches 9,990,000,000 before the
        // division, too large for a 32-bit int.
        for (int i = 0; i < mine; ++i) {
          // Paced: write i of this writer is due at start + i * writers / perSecond seconds.
          std::this_thread::sleep_until(start +
                                        std::chrono::microseconds(1000000LL * i * writers / perSecond));
          // Writer and write number make the id unique within the run, and the prefix lets the
          // clean-up find these rows.
          json row = {{"id", "load-" + std::to_string(w) + "-" + std::to_string(i)},
                      {"user_id", owner},
                      {"duration_minutes", i}};
          auto result = client.Post("/rest/v1/focus_sessions", headers, row.dump(), "application/json");
          if (result && result->status == 201) {
            ++written;
          } else {
            ++failed;
            std::lock_guard lock(reasonsMutex);
            reasons.insert(result ? "HTTP " + std::to_string(result->status) + " " + result->body
                                  : "no reply: " + httplib::to_string(result.error()));
          }
        }
      });
    }
    for (auto& thread : threads) thread.join();
    double writeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Taken after all writers have joined, so it covers every write that was answered.
    long long last = std::stoll(backend.sql("select max(op_id) from sync.ops"));
    // One deadline shared by all followers: the whole wait is about 60 seconds at most, not 60 for
    // each stream.
    auto deadline = Clock::now() + std::chrono::seconds(60);
    for (auto& follower : followers) {
      while (follower->completed < last && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    double drainSeconds = std::chrono::duration<double>(Clock::now() - start).count() - writeSeconds;
    // Every op of the account's bucket, exactly once, on every stream.
    size_t expected = std::stoull(
        backend.sql("select count(*) from sync.ops where bucket = 'user_data[\"" + owner + "\"]'"));
    int incomplete = 0, reconnects = 0;
    for (auto& follower : followers) {
      // Stops the follower's thread before its ids are read.
      follower->finish();
      reconnects += follower->reconnects;
      std::set<long long> unique(follower->ids.begin(), follower->ids.end());
      // The total alone is not enough: 10,000 ids received of 10,000 expected, but only 9,999
      // distinct, means one op came twice and another is missing.
      if (follower->ids.size() != expected || unique.size() != follower->ids.size()) {
        std::cerr << "stream got " << follower->ids.size() << " ops (" << unique.size() << " distinct) of "
                  << expected << ", last complete checkpoint " << follower->completed << " of " << last
                  << std::endl;
        ++incomplete;
      }
    }
    for (const auto& reason : reasons) std::cerr << "failed write: " << reason << std::endl;
    // Only writes answered with 201 count, over the time until the slowest writer finished: 10,000
    // in 12.5 seconds gives 800.
    state.counters["writes_per_second"] = written / writeSeconds;
    state.counters["failed_writes"] = failed.load();
    state.counters["streams_missing_or_repeating_ops"] = incomplete;
    state.counters["stream_reconnects"] = reconnects;
    state.counters["drain_seconds_after_last_write"] = drainSeconds;
    if (failed > 0 || incomplete > 0) {
      std::cerr << written << " writes stored, " << failed << " failed, " << incomplete
                << " streams missed or repeated ops" << std::endl;
      state.SkipWithError("writes failed or a stream did not get every op once");
    }
    // Comes after the counting, so the ops caused by the deletion do not enter the comparison.
    backend.sql("delete from public.focus_sessions where id like 'load-%'");
  }
}
// Real time, because the work happens in other threads and on the server while this one mainly
// waits.
BENCHMARK(BM_StreamsUnderWriteLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_FirstSyncOf50000Rows(benchmark::State& state) {
  auto& backend = LocalBackend::shared();
  auto session = backend.signUp(devbackend::testing::uniqueEmail("bulk"));
  std::string owner = session["user"]["id"];
  // Inserted once, outside the timed loop. Each iteration opens a stream without a resume
  // position, so each one receives the full set again.
  backend.sql(
      "insert into public.flowers (id, user_id, title, estimated_pomodoros, created_at) "
      "select 'bulk-' || n, '" +
      owner + "', 'Flower ' || n, 1 + n % 7, n from generate_series(1, 50000) n");
  for (auto _ : state) {
    // Starts before the stream is opened, so connecting is part of the measured time.
    auto start = Clock::now();
    StreamReader stream(backend.port(), session["access_token"], streamRequest());
    size_t ops = 0;
    // A silence of 30 seconds or an ended stream also leaves the loop; the row count below then
    // exposes an incomplete sync.
    while (auto line = stream.next(std::chrono::seconds(30))) {
      if (line->contains("data")) ops += (*line)["data"]["data"].size();
      // The first completed checkpoint marks the end of the first sync; without the break the loop
      // would wait for further lines and time those too.
      if (line->contains("checkpoint_complete")) break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    state.counters["ops"] = static_cast<double>(ops);
    if (ops != 50000) state.SkipWithError("the first sync did not deliver every row");
  }
}
// Manual time takes the value set in the loop, which leaves closing the stream out of the figure.
BENCHMARK(BM_FirstSyncOf50000Rows)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
