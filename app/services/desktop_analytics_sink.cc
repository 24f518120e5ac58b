/*
 * Queues event rows and hands the whole queue to the uploader as one JSON array. Both add() and
 * the periodic timer lead to flush(), where flushing_ admits one upload at a time while new rows
 * collect in the emptied buffer. After a failure the batch returns to the buffer and
 * nextAllowedFlush_ holds uploads back.
 */
#include "services/desktop_analytics_sink.h"

#include <cstdio>
#include <ctime>

namespace melliwax {

DesktopAnalyticsSink::DesktopAnalyticsSink(Config config, const Clock& clock, TimerFactory& timers)
    : config_(std::move(config)), clock_(clock), timers_(timers) {}

void DesktopAnalyticsSink::add(const std::string& name, nlohmann::json params) {
  buffer_.push_back({{"device_id", config_.deviceId()},
                     {"name", name},
                     {"params", std::move(params)},
                     {"platform", config_.platform},
                     {"app_version", config_.appVersion},
                     {"client_ts", analyticsTimestamp(clock_.now())}});
  trimToLimit();
  // The timer is made with the first event, so a sink without events sets up no periodic work.
  if (!timer_) {
    timer_ = timers_.periodic(std::chrono::duration_cast<std::chrono::milliseconds>(kFlushInterval),
                              [this] { flush(); });
  }
  if (buffer_.size() >= kBatchThreshold) flush();
}

void DesktopAnalyticsSink::flush(std::function<void()> done) {
  // done runs on this path too, so it does not prove the rows were sent: they may be waiting out
  // the retry pause.
  if (flushing_ || buffer_.empty() || (nextAllowedFlush_ && clock_.now() < *nextAllowedFlush_)) {
    if (done) done();
    return;
  }
  flushing_ = true;
  // Shared because finish is copied, and its copies must refer to the same rows.
  auto batch = std::make_shared<std::deque<nlohmann::json>>(std::move(buffer_));
  buffer_.clear();
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& row : *batch) rows.push_back(row);
  // The answer is taken once, whether it comes through the callback or as a throw, so an
  // uploader that fails before it has even started can never leave the sink flushing for good.
  auto answered = std::make_shared<bool>(false);
  auto finish = [this, alive = alive_, batch, done, answered](std::exception_ptr error) {
    // Checked before any member is touched, since an answer may come after the sink is destroyed;
    // done is then not called.
    if (*answered || !*alive) return;
    *answered = true;
    if (error) {
      // The failed batch goes back ahead of the rows added meanwhile.
      buffer_.insert(buffer_.begin(), batch->begin(), batch->end());
      trimToLimit();
      nextAllowedFlush_ = clock_.now() + kRetryPause;
    }
    // Cleared before done runs, so that done can start another flush.
    flushing_ = false;
    if (done) done();
  };
  try {
    config_.uploader->insert(rows, finish);
  } catch (...) {
    finish(std::current_exception());
  }
}

void DesktopAnalyticsSink::trimToLimit() {
  while (buffer_.size() > kBufferLimit) buffer_.pop_front();
}

std::string analyticsTimestamp(std::chrono::system_clock::time_point time) {
  const auto micros = std::chrono::floor<std::chrono::microseconds>(time.time_since_epoch()).count();
  // Integer division truncates toward zero, so times before 1970 are rounded down by hand: -1
  // microsecond gives second -1 and fraction 999999.
  const std::time_t seconds =
      static_cast<std::time_t>(micros >= 0 ? micros / 1000000 : (micros - 999999) / 1000000);
  const long fraction = static_cast<long>(micros - static_cast<long long>(seconds) * 1000000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction);
  return text;
}

}  // namespace melliwax
