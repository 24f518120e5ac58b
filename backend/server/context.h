// What every route shares: settings, the clock, the database pools, the catalog whitelist,
// the mailbox, fault injection and the hub that wakes sync streams.
#pragma once

#include "catalog.h"
#include "change_hub.h"
#include "http_util.h"
#include "pg.h"
#include "rate_limits.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace devbackend {

struct Settings {
  std::string jwtSecret;
  std::string apiKey;
  std::string issuer;
  bool autoconfirm = false;
  bool testRoutes = false;
  size_t otpLength = 8;
  long long otpTtlSeconds = 3600;
  long long jwtTtlSeconds = 3600;
  long long resendWindowSeconds = 60;
  size_t minPasswordLength = 6;
  size_t maxBodyBytes = 1 << 20;
  std::string staticDir;
};

// Wall-clock time that tests can move forward; everything time-dependent reads this.
class Clock {
 public:
  double now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() + offset_.load();
  }
  long long seconds() const { return static_cast<long long>(now()); }
  void advance(double seconds) { offset_ = offset_.load() + seconds; }

 private:
  std::atomic<double> offset_{0};
};

// Codes go to the log and are kept for the test routes instead of being e-mailed.
class Mailbox {
 public:
  void deliver(const std::string& email, const std::string& kind, const std::string& code);
  std::optional<std::string> lastCode(const std::string& email) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> codes_;
};

struct Fault {
  int status = 500;
  std::string body;
  bool dropConnection = false;
  // Only requests to this path meet the fault; empty: any request.
  std::string path;
};

// The next requests (other than test routes) answered with a chosen failure.
class FaultQueue {
 public:
  void add(const Fault& fault, int count);
  // The first queued fault meant for a request to `path`.
  std::optional<Fault> take(const std::string& path);
  void clear();

 private:
  std::mutex mutex_;
  std::deque<Fault> faults_;
};

// Stream-level faults of the sync routes. The framing faults and the interrupted checkpoint
// are taken by streams when they open.
struct SyncFaults {
  std::atomic<bool> wrongChecksum{false};
  std::atomic<bool> holdWriteCheckpoints{false};
  std::atomic<bool> splitLines{false};     // every line in two chunks, cut in its middle byte
  std::atomic<bool> unknownLine{false};    // a line of an unknown type before the first checkpoint
  std::atomic<bool> malformedLine{false};  // a line that is not JSON before the first checkpoint
  std::atomic<bool> diffFirst{false};      // a checkpoint_diff as the first line, then the end
  std::atomic<bool> dropMidData{false};    // the end after the first data line, before completion
  // The first checkpoint gets part of its data, then a new full checkpoint replaces it.
  std::atomic<bool> interruptCheckpoint{false};
  // The next refuseCount stream requests are answered with this status (429, 500 or 503).
  std::atomic<int> refuseStatus{0};
  std::atomic<int> refuseCount{0};

  // The status to refuse this stream request with, or 0.
  int takeRefusal() {
    int left = refuseCount.load();
    while (left > 0 && !refuseCount.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0 ? refuseStatus.load() : 0;
  }
  void clear() {
    wrongChecksum = false;
    holdWriteCheckpoints = false;
    splitLines = false;
    unknownLine = false;
    diffFirst = false;
    dropMidData = false;
    interruptCheckpoint = false;
    refuseStatus = 0;
    refuseCount = 0;
  }
};

struct Context {
  Settings settings;
  Clock clock;
  PgPool owner;  // accounts, op log, feedback
  PgPool rest;   // logs in as `authenticator`, so REST statements run as anon or authenticated
  Catalog catalog;
  Mailbox mailbox;
  FaultQueue faults;
  SyncFaults syncFaults;
  RateLimits limits;
  std::atomic<AuthErrorShape> authErrorShape{AuthErrorShape::kByVersion};
  ChangeHub hub;

  Context(Settings s, const std::string& ownerConninfo, const std::string& restConninfo)
      : settings(std::move(s)), owner(ownerConninfo, 32), rest(restConninfo, 32) {}
};

}  // namespace devbackend
