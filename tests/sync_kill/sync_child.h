// The syncing program (sync_kill_child) as a child process the test can read, stop or kill.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace melliwax::testing {

// One status line of the child.
struct ChildStatus {
  bool connected = false;
  bool downloading = false;
  bool uploading = false;
  std::int64_t queue = 0;
  std::int64_t applied = 0;
  bool acknowledged = false;
};

std::optional<ChildStatus> parseChildStatus(const std::string& line);

class SyncChild {
 public:
  // Starts the child on `database`, signing in as `email` on the backend at `url`. The password
  // and the database key go through the environment (SYNC_KILL_PASSWORD, SYNC_KILL_DATABASE_KEY).
  SyncChild(const std::filesystem::path& database, const std::string& url, const std::string& key,
            const std::string& email);
  ~SyncChild();
  SyncChild(const SyncChild&) = delete;
  SyncChild& operator=(const SyncChild&) = delete;

  using Condition = std::function<bool(const ChildStatus&)>;
  // Reads the child's lines until one satisfies `condition`; false when `limit` passed first or
  // the child ended.
  bool waitFor(const Condition& condition, std::chrono::milliseconds limit);
  // Reads the child's lines for `span`.
  void runFor(std::chrono::milliseconds span);

  // The last status the child printed (all false before its first line).
  const ChildStatus& last() const { return last_; }
  // SIGKILL, then reaps it.
  void kill9();
  // SIGTERM, then reaps it; the child's exit status (-1 when a signal ended it).
  int terminate();

 private:
  bool readLine(std::chrono::steady_clock::time_point deadline, std::string& line);
  void reap();

  pid_t pid_ = -1;
  int output_ = -1;
  std::string buffer_;
  ChildStatus last_;
  int exitStatus_ = -1;
};

}  // namespace melliwax::testing
