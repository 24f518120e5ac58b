#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/backend_client.h"
#include "services/desktop_analytics_sink.h"

namespace melliwax {

// Records named usage events, tied to the installation's device id, through a
// DesktopAnalyticsSink made at the first event. Fire-and-forget: no caller waits for an
// upload or learns of its failure. Nothing is recorded before init().
class AnalyticsService {
 public:
  // Makes the sink; throws when it cannot be made (for example without a backend client).
  using SinkFactory = std::function<std::unique_ptr<DesktopAnalyticsSink>()>;

  static AnalyticsService& instance();

  // `console` receives the one line saying that analytics is off when the sink cannot be made.
  AnalyticsService(SinkFactory createSink, std::ostream& console);

  void init() { enabled_ = true; }

  void logFocusStart(int workMinutes, bool autoBreak, bool fromGarden, bool fromFlower);
  void logFocusComplete(int workMinutes, bool autoBreak, std::int64_t pauseSeconds, bool hasFlower);
  void logFocusAbandon(const std::string& reason, int workMinutes, std::int64_t elapsedSeconds);
  void logNotificationPermission(bool granted, const std::string& source);
  void logOnboardingComplete(int workMinutes);
  void logFirstHarvestPromptShown();
  void logLoginOpen(const std::string& source);
  void logSignIn(const std::string& method);
  void logSignUp(const std::string& method, bool emailVerified);
  void logSyncEnabled();
  void logGardenCreated();
  void logFlowerCreated(bool hasEstimate, const std::string& source);
  void logDailyGoalSet(int goal);
  void logDailyReminderSet(bool enabled);
  void logWeeklyReportView();
  void logShareClick();

  // Uploads what the sink holds now (nothing when no sink was requested); `done` runs when
  // that is over.
  void flush(std::function<void()> done = {});

 private:
  void logEvent(const std::string& name, nlohmann::json params = nlohmann::json::object());
  DesktopAnalyticsSink* desktopSink();

  SinkFactory createSink_;
  std::ostream& console_;
  bool enabled_ = false;
  bool sinkRequested_ = false;
  std::unique_ptr<DesktopAnalyticsSink> sink_;
};

// The upload action of the backend client (an insert into `analytics_events`). Without a
// backend client (null: never initialised) this throws, so the sink is never made and
// analytics stays off.
std::unique_ptr<AnalyticsUploader> backendAnalyticsUploader(backend::BackendClient* client);

// The sink of the shared instance: the upload action of AuthService's backend client, the
// device id of UserStore and the application's version.
std::unique_ptr<DesktopAnalyticsSink> createDesktopAnalyticsSink();

}  // namespace melliwax
