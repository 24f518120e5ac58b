// The usage upload against a local backend: the sink's batches go through the backend client
// into `analytics_events`, each batch exactly once, and uploads resume after an outage.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/backend_client.h"
#include "fake_clock.h"
#include "local_backend.h"
#include "main_loop_wait.h"
#include "services/backend_analytics_uploader.h"
#include "services/desktop_analytics_sink.h"
#include "utils/main_loop_post.h"

namespace melliwax {
namespace {

using devbackend::testing::LocalBackend;
using nlohmann::json;
using std::chrono::seconds;
using testing::FakeClock;
using testing::runMainLoopUntil;

// Joins a real backend client to a sink on a fake clock: timers move only when a test advances the
// clock, while requests really travel and are answered through the main loop. A test must
// therefore run that loop before it looks at the stored rows. The new device id for each test
// keeps its rows apart from those of other tests.
class AnalyticsUploadTest : public ::testing::Test {
 protected:
  AnalyticsUploadTest()
      : client_(LocalBackend::shared().url(), LocalBackend::shared().key(), &postToMainLoop,
                std::make_unique<backend::MemorySessionStore>()),
        deviceId_(devbackend::testing::newId()),
        sink_({std::make_unique<BackendAnalyticsUploader>(client_), [this] { return deviceId_; }, "linux",
               "1.2.3"},
              clock_, clock_) {}

  ~AnalyticsUploadTest() override { LocalBackend::shared().post("/__test/reset", "{}"); }

  void logNumbered(int first, int count) {
    for (int i = first; i < first + count; ++i) sink_.add("daily_goal_set", {{"goal", i}});
  }
  // Flushes and runs the main loop until the upload has answered.
  void flushAndWait() {
    bool done = false;
    sink_.flush([&done] { done = true; });
    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    ASSERT_TRUE(runMainLoopUntil([&done] { return done; }));
  }
  // The expression is pasted into the SQL as it stands, so pass fixed text from the tests. The
  // result comes back as text, which storedCount turns into a number.
  std::string stored(const std::string& expression) const {
    return LocalBackend::shared().sql("select " + expression + " from analytics_events where device_id = '" +
                                      deviceId_ + "'");
  }
  int storedCount() const { return std::stoi(stored("count(*)")); }

  FakeClock clock_;
  backend::BackendClient client_;
  std::string deviceId_;
  // Declared last so that it is destroyed first, before the client, the clock and the device id it
  // refers to.
  DesktopAnalyticsSink sink_;
};

TEST_F(AnalyticsUploadTest, EveryBatchArrivesExactlyOnceWithItsColumns) {
  logNumbered(1, 19);
  sink_.add("sync_enabled", json::object());  // the 20th event sends the first batch at once
  EXPECT_TRUE(sink_.flushing());
  // The threshold upload has no callback to wait for, so the test watches flushing() instead.
  ASSERT_TRUE(runMainLoopUntil([this] { return !sink_.flushing(); }));
  EXPECT_EQ(storedCount(), 20);
  logNumbered(20, 5);
  flushAndWait();
  flushAndWait();  // nothing left: no second copy of anything

  EXPECT_EQ(storedCount(), 25);
  // Goals 1 to 24 and the empty object make 25 different values. As the row count is also 25, no
  // row was stored twice.
  EXPECT_EQ(stored("count(distinct params)"), "25");
  EXPECT_EQ(stored("string_agg(distinct platform || ' ' || app_version, ',')"), "linux 1.2.3");
  EXPECT_EQ(LocalBackend::shared().sql("select params::text from analytics_events where device_id = '" +
                                       deviceId_ + "' and name = 'sync_enabled'"),
            "{}");
  // The clock never moves in this test, so all rows share one time, which must survive storage
  // down to the microsecond.
  EXPECT_EQ(stored("count(*) filter (where client_ts = '2025-03-08T20:05:09.042137Z')"), "25");
}

// `name` becomes the end of the test's name, where GoogleTest accepts only letters, digits and
// underscores.
struct OutageCase {
  const char* name;
  json fault;  // what the server answers the next request with
};

class AnalyticsOutageTest : public AnalyticsUploadTest, public ::testing::WithParamInterface<OutageCase> {};

TEST_P(AnalyticsOutageTest, FailedBatchIsKeptAndSentOnceTheServerIsBack) {
  // The fault is set up before any upload starts. With a count of 1 it hits the first attempt, and
  // the retry gets a normal answer.
  LocalBackend::shared().post("/__test/fail-next", GetParam().fault.dump());
  logNumbered(1, 3);
  flushAndWait();
  EXPECT_EQ(storedCount(), 0);
  // flushAndWait returns on failure as well, since the flush callback reports the end of the
  // attempt and not its success. The rows must be back in the buffer by then.
  EXPECT_EQ(sink_.buffered(), 3u);

  logNumbered(4, 2);
  clock_.advance(seconds(30));  // within the pause after the failure: nothing is tried
  EXPECT_EQ(storedCount(), 0);
  clock_.advance(seconds(30));  // the timer's tick at the end of the pause sends everything
  ASSERT_TRUE(runMainLoopUntil([this] { return !sink_.flushing(); }));
  EXPECT_EQ(sink_.buffered(), 0u);
  // One more flush after the buffer is empty: a batch sent twice would push the count above 5.
  flushAndWait();
  EXPECT_EQ(storedCount(), 5);
  // The goal is cast to a number for sorting, as text order would put 10 before 2 if more rows
  // were added.
  EXPECT_EQ(stored("string_agg((params->>'goal'), ',' order by (params->>'goal')::int)"), "1,2,3,4,5");
}

// A 503, a cut connection and a 401 are to be handled alike: the batch is kept and sent again
// after the pause.
INSTANTIATE_TEST_SUITE_P(
    Outages, AnalyticsOutageTest,
    ::testing::Values(OutageCase{"ServerError", {{"count", 1}, {"status", 503}, {"body", "unavailable"}}},
                      OutageCase{"ConnectionCut", {{"count", 1}, {"status", 200}, {"drop", true}}},
                      OutageCase{"BadKeyAnswer",
                                 {{"count", 1}, {"status", 401}, {"body", {{"message", "x"}}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyticsUploadTest, UnreachableServerKeepsEventsWithoutBlocking) {
  // A client of its own, aimed at a local port where no server is expected, so the connection
  // itself fails instead of getting an error answer.
  backend::BackendClient nowhere("http://127.0.0.1:9", "key", &postToMainLoop,
                                 std::make_unique<backend::MemorySessionStore>());
  FakeClock clock;
  DesktopAnalyticsSink sink({std::make_unique<BackendAnalyticsUploader>(nowhere),
                             [] { return std::string("d"); }, "linux", "1.2.3"},
                            clock, clock);
  sink.add("sync_enabled", json::object());
  bool done = false;
  sink.flush([&done] { done = true; });
  // The callback must arrive through the main loop even without a server; the event then still has
  // to be in the buffer.
  ASSERT_TRUE(runMainLoopUntil([&done] { return done; }));
  EXPECT_EQ(sink.buffered(), 1u);
}

}  // namespace
}  // namespace melliwax
