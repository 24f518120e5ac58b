/*
 * Checks event logging, batching, timing and retries against a hand-moved clock and an uploader
 * that records what it is given. A log call on the service becomes one JSON row in a sink, which
 * sends its rows as a batch at the 20th row, on a flush or at a 30-second timer tick. A failed
 * batch stays buffered and uploads pause for 60 seconds. The fixture's factory runs during init()
 * and sets `uploader`, so a test must call init() before it touches that pointer. One test drives
 * the sink directly, with an uploader that throws.
 */
#include "services/analytics_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "fake_clock.h"
#include "recording_uploader.h"

namespace melliwax {
namespace {

using nlohmann::json;
using std::chrono::seconds;
using ::testing::ElementsAre;
using testing::FakeClock;
using testing::RecordingUploader;

class AnalyticsTest : public ::testing::Test {
 protected:
  AnalyticsService service{
      [this] {
        ++sinksMade;
        auto owned = std::make_unique<RecordingUploader>();
        // The raw pointer is taken before ownership moves into the sink's config, so tests can
        // still steer the uploader. It is valid as long as the sink that owns it.
        uploader = owned.get();
        return std::make_unique<DesktopAnalyticsSink>(
            DesktopAnalyticsSink::Config{std::move(owned), [this] { return deviceId; }, "linux", "1.2.3"},
            clock, clock);
      },
      console};

  // Sends n events numbered from `first` (their goal parameter).
  void logNumbered(int first, int n) {
    // Takes a start and a count: logNumbered(21, 5) logs goals 21 to 25.
    for (int i = first; i < first + n; ++i) service.logDailyGoalSet(i);
  }
  static std::vector<int> numbers(const json& batch) {
    std::vector<int> result;
    for (const auto& row : batch) result.push_back(row["params"]["goal"].get<int>());
    return result;
  }
  // Takes both ends, unlike logNumbered: range(21, 25) is what logNumbered(21, 5) should produce.
  static std::vector<int> range(int first, int last) {
    std::vector<int> result;
    for (int i = first; i <= last; ++i) result.push_back(i);
    return result;
  }

  FakeClock clock;
  std::ostringstream console;
  // The sink reads this through a callback, so a test can change it between two events.
  std::string deviceId = "device-1";
  RecordingUploader* uploader = nullptr;
  int sinksMade = 0;
};

TEST_F(AnalyticsTest, NothingIsRecordedBeforeInit) {
  service.logSyncEnabled();
  service.flush();
  // Logging and flushing before init() must not run the factory. The event logged then is dropped,
  // not held back, which is why the batch below has one row rather than two.
  EXPECT_EQ(sinksMade, 0);
  service.init();
  service.logSyncEnabled();
  service.flush();
  ASSERT_EQ(uploader->batches.size(), 1u);
  EXPECT_EQ(uploader->batches[0].size(), 1u);
}

TEST_F(AnalyticsTest, RowCarriesDeviceTimeAndParameters) {
  service.init();
  service.logGardenCreated();
  // Changed after the first event and before the flush: the first row must keep device-1, so the
  // id has to be taken when an event is logged, not when it is sent.
  deviceId = "device-2";
  service.logFocusAbandon("user_exit", 25, 61);
  service.flush();
  const json& batch = uploader->batches.at(0);
  EXPECT_EQ(batch[0], (json{{"device_id", "device-1"},
                            {"name", "garden_created"},
                            {"params", json::object()},
                            {"platform", "linux"},
                            {"app_version", "1.2.3"},
                            {"client_ts", "2025-03-08T20:05:09.042137Z"}}));
  // An event without parameters is sent with an empty object, not null.
  EXPECT_EQ(batch[0]["params"].dump(), "{}");
  EXPECT_EQ(batch[1]["device_id"], "device-2");
  EXPECT_EQ(batch[1]["params"],
            (json{{"reason", "user_exit"}, {"work_minutes", 25}, {"elapsed_seconds", 61}}));
}

TEST_F(AnalyticsTest, TwentiethEventUploadsAtOnceAndFewerWaitForTheTimer) {
  service.init();
  // One short of the threshold of 20, so nothing may leave yet.
  logNumbered(1, 19);
  EXPECT_TRUE(uploader->batches.empty());
  logNumbered(20, 1);
  ASSERT_EQ(uploader->batches.size(), 1u);
  EXPECT_EQ(numbers(uploader->batches[0]), range(1, 20));

  logNumbered(21, 5);
  // The clock has stood still since init(), so 29 seconds stops just before the timer's tick and
  // one more second reaches it.
  clock.advance(seconds(29));
  EXPECT_EQ(uploader->batches.size(), 1u);
  clock.advance(seconds(1));
  ASSERT_EQ(uploader->batches.size(), 2u);
  EXPECT_EQ(numbers(uploader->batches[1]), range(21, 25));
}

TEST_F(AnalyticsTest, UnreachableBackendKeepsTheNewest200) {
  service.init();
  // This row and the next 300 make 301. With a limit of 200 the oldest 101 are dropped, goals 0 to
  // 100, which leaves 101 to 300.
  service.logDailyGoalSet(0);
  uploader->fail = true;
  logNumbered(1, 300);
  uploader->fail = false;
  clock.advance(seconds(90));
  // The recorder also lists the failed attempt, so the delivered batch is the last one.
  const json& last = uploader->batches.back();
  EXPECT_EQ(last.size(), 200u);
  EXPECT_EQ(numbers(last), range(101, 300));
}

TEST_F(AnalyticsTest, FailedUploadPausesSixtySecondsThenSendsOldAndNewOldestFirst) {
  service.init();
  service.logDailyGoalSet(0);
  uploader->fail = true;
  logNumbered(1, 19);  // the 20th row triggers an upload, which fails
  ASSERT_EQ(uploader->batches.size(), 1u);
  uploader->fail = false;
  logNumbered(20, 5);  // above the threshold, but within the pause
  clock.advance(seconds(59));
  // An explicit flush respects the pause too: at 59 seconds the failed attempt is still the only
  // one recorded.
  service.flush();
  EXPECT_EQ(uploader->batches.size(), 1u);
  clock.advance(seconds(1));  // the 30-second timer's second tick, at the end of the pause
  ASSERT_EQ(uploader->batches.size(), 2u);
  // The 20 rows of the failed batch come first, then the five logged during the pause, in a single
  // batch of 25.
  EXPECT_EQ(numbers(uploader->batches[1]), range(0, 24));
}

TEST_F(AnalyticsTest, RowsAddedDuringAnUploadGoBehindAFailedBatch) {
  service.init();
  service.logDailyGoalSet(1);
  // The uploader now keeps its callbacks instead of answering, so the first upload stays in flight
  // while another row is added.
  uploader->holdAnswers = true;
  service.flush();
  service.logDailyGoalSet(2);
  service.flush();  // one upload at a time
  ASSERT_EQ(uploader->batches.size(), 1u);
  // Failing the held upload by hand returns row 1 to the buffer, where row 2 is already waiting.
  // Row 1 has to end up in front.
  uploader->heldAnswers[0](std::make_exception_ptr(std::runtime_error("offline")));
  uploader->holdAnswers = false;
  clock.advance(seconds(60));
  ASSERT_EQ(uploader->batches.size(), 2u);
  EXPECT_EQ(numbers(uploader->batches[1]), (std::vector<int>{1, 2}));
}

// An uploader that fails by throwing before it has taken the batch, as a client that cannot
// even queue a request does.
class ThrowingUploader final : public AnalyticsUploader {
 public:
  void insert(const json& rows, std::function<void(std::exception_ptr)> done) override {
    // Throwing here means `done` is not called and nothing is recorded, so the caller learns of
    // the failure from the exception alone.
    if (throws) throw std::runtime_error("no connection");
    batches.push_back(rows);
    done(nullptr);
  }
  bool throws = true;
  std::vector<json> batches;
};

TEST(AnalyticsSinkTest, UploaderThatThrowsKeepsTheBatchAndLaterFlushesStillRun) {
  FakeClock clock;
  auto owned = std::make_unique<ThrowingUploader>();
  // Moving the unique_ptr into the sink moves the pointer and not the object, so this reference
  // stays good while the sink lives.
  ThrowingUploader& uploader = *owned;
  DesktopAnalyticsSink sink({std::move(owned), [] { return std::string("device-1"); }, "linux", "1.2.3"},
                            clock, clock);
  sink.add("sync_enabled", json::object());
  bool flushed = false;
  EXPECT_NO_THROW(sink.flush([&flushed] { flushed = true; }));
  // The flush callback must run although the uploader never called its own; otherwise a caller
  // waiting for it would hang.
  EXPECT_TRUE(flushed);
  EXPECT_EQ(sink.buffered(), 1u);

  uploader.throws = false;
  sink.add("garden_created", json::object());
  clock.advance(seconds(60));  // the pause is over at the timer's second tick
  ASSERT_EQ(uploader.batches.size(), 1u);
  // The row kept from the failed flush and the new one travel together, the older first.
  EXPECT_EQ(uploader.batches[0].size(), 2u);
  EXPECT_EQ(uploader.batches[0][0]["name"], "sync_enabled");
  EXPECT_EQ(sink.buffered(), 0u);
}

TEST_F(AnalyticsTest, SinkThatCannotBeMadeIsReportedOnceAndDropsEvents) {
  AnalyticsService withoutBackend(
      [this] {
        // There is no backend client to upload through, so making the sink fails inside the
        // factory, during init().
        return std::make_unique<DesktopAnalyticsSink>(
            DesktopAnalyticsSink::Config{backendAnalyticsUploader(nullptr), [] { return std::string("d"); },
                                         "linux", "1.2.3"},
            clock, clock);
      },
      console);
  withoutBackend.init();
  withoutBackend.logSyncEnabled();
  withoutBackend.logGardenCreated();
  withoutBackend.flush();
  // The whole output is compared, so two events and a flush after the failure must add no second
  // line.
  EXPECT_EQ(console.str(), "桌面端统计未启用：the backend client has not been initialised\n");
}

TEST_F(AnalyticsTest, EventsCarryTheirParameters) {
  service.init();
  // The calls down to the flush log 13 events, below the threshold of 20, so they leave in one
  // batch and at(0) holds them all.
  service.logFocusStart(25, true, true, false);
  service.logFocusComplete(50, false, 90, true);
  service.logNotificationPermission(false, "profile");
  service.logOnboardingComplete(15);
  service.logFirstHarvestPromptShown();
  service.logLoginOpen("first_harvest");
  service.logSignIn("email_code");
  service.logSignUp("email", true);
  service.logSyncEnabled();
  service.logFlowerCreated(true, "garden_detail");
  service.logDailyReminderSet(false);
  service.logWeeklyReportView();
  service.logShareClick();
  service.flush();
  std::vector<std::string> lines;
  // dump() writes object keys in alphabetical order, so the expected text starts with auto_break
  // whatever the argument order. Booleans are expected as 0 or 1.
  for (const auto& row : uploader->batches.at(0))
    lines.push_back(row["name"].get<std::string>() + " " + row["params"].dump());
  EXPECT_THAT(
      lines,
      ElementsAre(R"(focus_start {"auto_break":1,"from_flower":0,"from_garden":1,"work_minutes":25})",
                  R"(focus_complete {"auto_break":0,"has_flower":1,"pause_seconds":90,"work_minutes":50})",
                  R"(notification_permission {"result":"denied","source":"profile"})",
                  R"(onboarding_complete {"work_minutes":15})", "first_harvest_prompt_shown {}",
                  R"(login_view {"source":"first_harvest"})", R"(login {"method":"email_code"})",
                  R"(sign_up {"email_verified":1,"method":"email"})", "sync_enabled {}",
                  R"(flower_created {"has_estimate":1,"source":"garden_detail"})",
                  R"(daily_reminder_set {"enabled":0})", "weekly_report_view {}",
                  R"(share_click {"channel":"weekly_report"})"));
}

}  // namespace
}  // namespace melliwax
