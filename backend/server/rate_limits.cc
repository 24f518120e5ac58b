/*
 * Counts events per key in fixed time windows and refuses those over the limit. The public calls
 * take the mutex and share one private counter, which relies on the caller holding it.
 */
#include "rate_limits.h"

namespace devbackend {

bool RateLimits::allow(const std::string& key, long long limit, double window, double now) {
  Window& current = windows_[key];
  // With limit 2 and window 300, calls at 1000 and 1001 pass, 1002 is refused and 1300 starts
  // afresh. A clock set back also opens a new window.
  if (now >= current.start + window || now < current.start) current = {now, 0};
  if (current.count >= limit) return false;
  ++current.count;
  return true;
}

bool RateLimits::allowRequest(const std::string& route, const std::string& address, double now) {
  std::lock_guard lock(mutex_);
  return allow("request " + route + " " + address, settings_.requests, settings_.requestWindowSeconds, now);
}

bool RateLimits::allowEmail(double now) {
  std::lock_guard lock(mutex_);
  return allow("email", settings_.emails, settings_.emailWindowSeconds, now);
}

void RateLimits::configure(const RateLimitSettings& settings) {
  std::lock_guard lock(mutex_);
  settings_ = settings;
  windows_.clear();
}

RateLimitSettings RateLimits::settings() {
  std::lock_guard lock(mutex_);
  return settings_;
}

}  // namespace devbackend
