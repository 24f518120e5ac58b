// Fixed-window counters for the account routes: requests per route and client address, and
// the mails the whole project may send. Windows follow the server's clock, so a test that
// moves the clock also opens the next window.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace devbackend {

struct RateLimitSettings {
  // Far above what the tests and the app's end-to-end runs send; tests lower them to provoke a 429.
  long long requests = 100000;
  double requestWindowSeconds = 300;
  long long emails = 100000;
  double emailWindowSeconds = 3600;
};

class RateLimits {
 public:
  // Counts one request; false once the route has seen its limit from this address in the window.
  bool allowRequest(const std::string& route, const std::string& address, double now);
  // Counts one mail; false once the project has sent its limit in the window.
  bool allowEmail(double now);
  // New limits, counting from zero.
  void configure(const RateLimitSettings& settings);
  RateLimitSettings settings();

 private:
  struct Window {
    double start = 0;
    long long count = 0;
  };
  bool allow(const std::string& key, long long limit, double window, double now);

  std::mutex mutex_;
  RateLimitSettings settings_;
  std::map<std::string, Window> windows_;
};

}  // namespace devbackend
