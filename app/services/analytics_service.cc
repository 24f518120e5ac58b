/*
 * Turns typed usage calls into named events with JSON parameters and hands them to a sink that is
 * built on demand. The public log methods go through logEvent(), which drops the event until
 * init() has been called and then asks desktopSink() for the sink. The sink is requested once: a
 * failure prints one line to the console and later events are dropped silently. So the backend
 * client has to be ready before the first event that follows init().
 */
#include "services/analytics_service.h"

#include <iostream>
#include <stdexcept>

#include "services/auth_service.h"
#include "services/backend_analytics_uploader.h"
#include "services/user_store.h"
#include "utils/app_config.h"
#include "utils/error_text.h"

namespace melliwax {

namespace {

class AnalyticsUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Flags go into the JSON as 1 or 0 instead of true or false.
int flag(bool value) { return value ? 1 : 0; }

}  // namespace

std::unique_ptr<AnalyticsUploader> backendAnalyticsUploader(backend::BackendClient* client) {
  // When the shared sink is being made, desktopSink() catches this and prints the console line.
  if (client == nullptr) throw AnalyticsUnavailable("the backend client has not been initialised");
  return std::make_unique<BackendAnalyticsUploader>(*client);
}

std::unique_ptr<DesktopAnalyticsSink> createDesktopAnalyticsSink() {
  // The device id is passed as a function, so it is not read while the configuration is built.
  DesktopAnalyticsSink::Config config{backendAnalyticsUploader(AuthService::instance().client()),
                                      [] { return UserStore::instance().deviceId(); }, "linux",
                                      AppConfig::version()};
  return std::make_unique<DesktopAnalyticsSink>(std::move(config), Clock::system(), TimerFactory::mainLoop());
}

AnalyticsService& AnalyticsService::instance() {
  // Passing the function, not its result, leaves the backend client and user store untouched here
  // until an event needs the sink.
  static AnalyticsService service(&createDesktopAnalyticsSink, std::cout);
  return service;
}

AnalyticsService::AnalyticsService(SinkFactory createSink, std::ostream& console)
    : createSink_(std::move(createSink)), console_(console) {}

void AnalyticsService::logEvent(const std::string& name, nlohmann::json params) {
  // Events from before init() are dropped, not queued, and they do not use up the single attempt
  // to make the sink.
  if (!enabled_) return;
  if (auto* sink = desktopSink()) sink->add(name, std::move(params));
}

DesktopAnalyticsSink* AnalyticsService::desktopSink() {
  if (!sinkRequested_) {
    // Set before the attempt, so a factory that throws is not called again for each later event.
    sinkRequested_ = true;
    try {
      sink_ = createSink_();
    } catch (...) {
      console_ << "桌面端统计未启用：" << errorText(std::current_exception()) << std::endl;
    }
  }
  return sink_.get();
}

void AnalyticsService::flush(std::function<void()> done) {
  // A flush does not make a sink itself. With none to upload from, done runs at once within this
  // call, so a caller waiting for it is not left hanging; an empty done is skipped.
  if (sinkRequested_ && sink_) {
    sink_->flush(std::move(done));
  } else if (done) {
    done();
  }
}

void AnalyticsService::logFocusStart(int workMinutes, bool autoBreak, bool fromGarden, bool fromFlower) {
  logEvent("focus_start", {{"work_minutes", workMinutes},
                           {"auto_break", flag(autoBreak)},
                           {"from_garden", flag(fromGarden)},
                           {"from_flower", flag(fromFlower)}});
}

void AnalyticsService::logFocusComplete(int workMinutes, bool autoBreak, std::int64_t pauseSeconds,
                                        bool hasFlower) {
  logEvent("focus_complete", {{"work_minutes", workMinutes},
                              {"auto_break", flag(autoBreak)},
                              {"pause_seconds", pauseSeconds},
                              {"has_flower", flag(hasFlower)}});
}

void AnalyticsService::logFocusAbandon(const std::string& reason, int workMinutes,
                                       std::int64_t elapsedSeconds) {
  logEvent("focus_abandon",
           {{"reason", reason}, {"work_minutes", workMinutes}, {"elapsed_seconds", elapsedSeconds}});
}

void AnalyticsService::logNotificationPermission(bool granted, const std::string& source) {
  logEvent("notification_permission", {{"result", granted ? "granted" : "denied"}, {"source", source}});
}

void AnalyticsService::logOnboardingComplete(int workMinutes) {
  logEvent("onboarding_complete", {{"work_minutes", workMinutes}});
}

void AnalyticsService::logFirstHarvestPromptShown() { logEvent("first_harvest_prompt_shown"); }

void AnalyticsService::logLoginOpen(const std::string& source) {
  logEvent("login_view", {{"source", source}});
}

void AnalyticsService::logSignIn(const std::string& method) { logEvent("login", {{"method", method}}); }

void AnalyticsService::logSignUp(const std::string& method, bool emailVerified) {
  logEvent("sign_up", {{"method", method}, {"email_verified", flag(emailVerified)}});
}

void AnalyticsService::logSyncEnabled() { logEvent("sync_enabled"); }

void AnalyticsService::logGardenCreated() { logEvent("garden_created"); }

void AnalyticsService::logFlowerCreated(bool hasEstimate, const std::string& source) {
  logEvent("flower_created", {{"has_estimate", flag(hasEstimate)}, {"source", source}});
}

void AnalyticsService::logDailyGoalSet(int goal) { logEvent("daily_goal_set", {{"goal", goal}}); }

void AnalyticsService::logDailyReminderSet(bool enabled) {
  // A call with false is still an event, carrying enabled as 0.
  logEvent("daily_reminder_set", {{"enabled", flag(enabled)}});
}

void AnalyticsService::logWeeklyReportView() { logEvent("weekly_report_view"); }

void AnalyticsService::logShareClick() { logEvent("share_click", {{"channel", "weekly_report"}}); }

}  // namespace melliwax
