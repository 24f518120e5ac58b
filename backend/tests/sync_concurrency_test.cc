// Writes from several connections at once while sync streams follow the same bucket: every
// stream must receive every op of the op log exactly once, whatever order the writers commit
// in, and its checksums must add up. A stream resumed with `after` in the middle of the load
// must continue without a gap or a repeat.
#include "local_backend.h"
#include "stream_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <sstream>
#include <thread>

namespace devbackend::testing {
namespace {

LocalBackend& backend() { return LocalBackend::shared(); }

struct Account {
  std::string id;
  std::string token;
  std::string bucket() const { return "user_data[\"" + id + "\"]"; }
};

Account newAccount() {
  auto session = backend().signUp(uniqueEmail("load"));
  return {session["user"]["id"], session["access_token"]};
}

json streamBody(const json& buckets = json::array()) {
  return {{"buckets", buckets}, {"raw_data", true}, {"client_id", "concurrency"}};
}

// What one stream delivered: op ids in arrival order, the running checksum of its ops and
// whether every announced checksum matched it.
struct Received {
  std::vector<long long> ids;
  unsigned int sum = 0;
  long long completed = 0;
  int checksumMismatches = 0;
};

// Reads until a checkpoint_complete at or past `last`, or the timeout.
void follow(StreamReader& stream, const std::string& bucket, long long last, Received& received,
            std::chrono::seconds timeout = std::chrono::seconds(60)) {
  std::optional<unsigned int> announced;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  bool done = false;
  while (!done && std::chrono::steady_clock::now() < deadline) {
    auto line = stream.next(std::chrono::seconds(5));
    if (!line && stream.ended()) break;
    if (!line) continue;
    if (line->contains("checkpoint") || line->contains("checkpoint_diff")) {
      bool full = line->contains("checkpoint");
      const json& body = full ? (*line)["checkpoint"] : (*line)["checkpoint_diff"];
      for (const auto& entry : body[full ? "buckets" : "updated_buckets"]) {
        if (entry["bucket"] == bucket)
          announced = static_cast<unsigned int>(entry["checksum"].get<long long>());
      }
    } else if (line->contains("data")) {
      for (const auto& op : (*line)["data"]["data"]) {
        received.ids.push_back(std::stoll(op["op_id"].get<std::string>()));
        received.sum += static_cast<unsigned int>(op["checksum"].get<long long>());
      }
    } else if (line->contains("checkpoint_complete")) {
      received.completed = std::stoll((*line)["checkpoint_complete"]["last_op_id"].get<std::string>());
      if (announced && *announced != received.sum) ++received.checksumMismatches;
      done = received.completed >= last;
    }
  }
}

// One writer on a connection of its own: inserts, batches, updates, upserts and deletes.
void write(const Account& owner, const std::string& writer, int rounds, std::atomic<int>& failures) {
  httplib::Client client("127.0.0.1", backend().port());
  client.set_keep_alive(true);
  client.set_read_timeout(60, 0);
  httplib::Headers headers = {{"apikey", backend().key()}, {"Authorization", "Bearer " + owner.token}};
  auto check = [&](const httplib::Result& result) {
    if (!result || result->status >= 300) ++failures;
  };
  for (int i = 0; i < rounds; ++i) {
    std::string id = writer + "-" + std::to_string(i);
    json batch = json::array();
    for (int k = 0; k < 3; ++k) {
      batch.push_back({{"id", id + "-" + std::to_string(k)}, {"user_id", owner.id}, {"duration_minutes", k}});
    }
    check(client.Post("/rest/v1/focus_sessions", headers, batch.dump(), "application/json"));
    check(client.Patch(("/rest/v1/focus_sessions?id=eq." + id + "-0").c_str(), headers,
                       R"({"is_completed": 1})", "application/json"));
    httplib::Headers merge = headers;
    merge.emplace("Prefer", "resolution=merge-duplicates");
    check(client.Post("/rest/v1/focus_sessions", merge,
                      json{{"id", id + "-1"}, {"user_id", owner.id}, {"duration_minutes", 50}}.dump(),
                      "application/json"));
    check(client.Delete(("/rest/v1/focus_sessions?id=eq." + id + "-2").c_str(), headers));
  }
}

std::vector<long long> opLog(const Account& owner) {
  std::string text = backend().sql(
      "select coalesce(string_agg(op_id::text, ',' order by op_id), '') from sync.ops "
      "where bucket = '" +
      owner.bucket() + "'");
  std::vector<long long> ids;
  std::stringstream stream(text);
  for (std::string id; std::getline(stream, id, ',');) ids.push_back(std::stoll(id));
  return ids;
}

void expectEveryOpOnce(const Received& received, const std::vector<long long>& log, const char* which) {
  SCOPED_TRACE(which);
  std::map<long long, int> seen;
  for (long long id : received.ids) ++seen[id];
  std::vector<long long> missing, repeated;
  for (long long id : log) {
    if (seen[id] == 0) missing.push_back(id);
    if (seen[id] > 1) repeated.push_back(id);
  }
  EXPECT_EQ(received.ids.size(), log.size());
  EXPECT_TRUE(missing.empty()) << missing.size() << " ops missing, the first " << missing.front();
  EXPECT_TRUE(repeated.empty()) << repeated.size() << " ops repeated, the first " << repeated.front();
  EXPECT_TRUE(std::is_sorted(received.ids.begin(), received.ids.end()));
  EXPECT_EQ(received.checksumMismatches, 0);
}

TEST(SyncConcurrency, EveryStreamGetsEveryOpOnceUnderConcurrentWriters) {
  Account ana = newAccount();
  Account bo = newAccount();  // writes at the same time, so ana's op ids have gaps
  const int writers = 6, rounds = 25;
  std::vector<std::unique_ptr<StreamReader>> streams;
  for (int i = 0; i < 4; ++i)
    streams.push_back(std::make_unique<StreamReader>(backend().port(), ana.token, streamBody()));

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w)
    threads.emplace_back([&, w] { write(ana, "ana" + std::to_string(w), rounds, failures); });
  threads.emplace_back([&] { write(bo, "bo", rounds, failures); });

  // Meanwhile a client reads its first checkpoint, disconnects and resumes from it.
  Received resumed;
  {
    StreamReader first(backend().port(), ana.token, streamBody());
    follow(first, ana.bucket(), 0, resumed);
  }
  StreamReader second(
      backend().port(), ana.token,
      streamBody(json::array({{{"name", ana.bucket()}, {"after", std::to_string(resumed.completed)}}})));

  for (auto& thread : threads) thread.join();
  ASSERT_EQ(failures.load(), 0);
  // Bo's last ops may come after Ana's, and only a change to Ana's bucket sends her streams a
  // checkpoint, so they are followed up to her last op.
  auto log = opLog(ana);
  ASSERT_EQ(log.size(), static_cast<size_t>(writers * rounds * 6));
  long long last = log.back();

  for (size_t i = 0; i < streams.size(); ++i) {
    Received received;
    follow(*streams[i], ana.bucket(), last, received);
    expectEveryOpOnce(received, log, ("stream " + std::to_string(i)).c_str());
  }
  follow(second, ana.bucket(), last, resumed);
  expectEveryOpOnce(resumed, log, "resumed stream");
}

}  // namespace
}  // namespace devbackend::testing
