#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "utils/clock.h"
#include "utils/timers.h"

namespace melliwax {

// Inserts a batch of event rows (one JSON array) into the backend table `analytics_events`.
// `done` receives null on success or the error, possibly later on the main loop.
class AnalyticsUploader {
 public:
  virtual ~AnalyticsUploader() = default;
  virtual void insert(const nlohmann::json& rows, std::function<void(std::exception_ptr)> done) = 0;
};

// Buffers usage events in memory and uploads them in batches: every 30 seconds, and at once
// when 20 are waiting. A failed upload keeps the events (at most 200, the newest) and pauses
// uploads for 60 seconds.
class DesktopAnalyticsSink {
 public:
  static constexpr std::chrono::seconds kFlushInterval{30};
  static constexpr std::chrono::seconds kRetryPause{60};
  static constexpr std::size_t kBatchThreshold = 20;
  static constexpr std::size_t kBufferLimit = 200;

  struct Config {
    std::unique_ptr<AnalyticsUploader> uploader;
    std::function<std::string()> deviceId;  // read at each event
    std::string platform = "linux";
    std::string appVersion;
  };

  DesktopAnalyticsSink(Config config, const Clock& clock, TimerFactory& timers);
  ~DesktopAnalyticsSink() { *alive_ = false; }
  DesktopAnalyticsSink(const DesktopAnalyticsSink&) = delete;
  DesktopAnalyticsSink& operator=(const DesktopAnalyticsSink&) = delete;

  void add(const std::string& name, nlohmann::json params);
  // Uploads what is buffered now; `done` runs when that is over (at once when nothing is sent).
  void flush(std::function<void()> done = {});

  std::size_t buffered() const { return buffer_.size(); }
  // Whether an upload is on its way.
  bool flushing() const { return flushing_; }

 private:
  void trimToLimit();

  Config config_;
  const Clock& clock_;
  TimerFactory& timers_;
  std::deque<nlohmann::json> buffer_;
  std::unique_ptr<Timer> timer_;
  bool flushing_ = false;
  std::optional<std::chrono::system_clock::time_point> nextAllowedFlush_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The time of an event as the backend stores it: UTC, ISO 8601, microseconds, "Z".
std::string analyticsTimestamp(std::chrono::system_clock::time_point time);

}  // namespace melliwax
