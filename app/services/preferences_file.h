#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace melliwax::preferences_file {

// The file holds a flat object of a few short values: anything bigger or deeper is damage, and
// is refused before it is parsed (a deeply nested file would otherwise exhaust the stack when
// its values are copied).
inline constexpr std::uintmax_t kMaxBytes = 1024 * 1024;
inline constexpr int kMaxDepth = 16;

// What tells one version of the file from another without reading it. Every replacement is a
// new file, so a write by another process shows as a new identity.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
  bool operator==(const Identity&) const = default;
};

// The identity of what is at `file` now; none when nothing is there (or it cannot be looked at).
std::optional<Identity> identityOf(const std::filesystem::path& file);

struct Contents {
  enum class State { absent, good, damaged };
  State state = State::absent;
  // Good: the object read. Damaged: what could still be used (an empty object when nothing).
  nlohmann::json values = nlohmann::json::object();
  // Damaged: what is wrong, as the end of a sentence ("is not valid JSON").
  std::string damage;
  // Of the file that was read; none when absent.
  std::optional<Identity> identity;
};

// Reads the file. Throws std::system_error with the cause's errno when something is at that
// path but cannot be read for another reason than its contents (no permission, a folder, an
// input/output error): such a file must be neither replaced nor set aside.
Contents read(const std::filesystem::path& file);

// Replaces the file whole (a temporary file beside it, flushed, renamed over it, the folder
// flushed), readable by the user only. Throws std::system_error; the file is then unchanged.
void replace(const std::filesystem::path& file, const std::string& text);

// Moves a damaged file aside unchanged, under a name of its own beside it; returns that name.
// Throws std::system_error when it cannot.
std::filesystem::path setAside(const std::filesystem::path& file);

// Removes the temporary files an interrupted replace left beside `file` (exactly the names it
// makes, regular files only); returns how many. Call only while holding the lock, so no live
// write's file is taken.
int removeStaleTemporaries(const std::filesystem::path& file);

// An exclusive lock on a file beside the preferences, held across processes (and across
// separate opens in one process) until the object goes.
class Lock {
 public:
  // Waits for the lock, creating the lock file (user-only) when missing. Throws
  // std::system_error when the lock file cannot be opened or locked.
  static Lock acquire(const std::filesystem::path& lockFile);
  // As acquire, but none when the lock file cannot be created because the folder may not be
  // written (there is nothing to protect then: no write can happen either).
  static std::optional<Lock> acquireIfWritable(const std::filesystem::path& lockFile);

  Lock(Lock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Lock& operator=(Lock&&) = delete;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  ~Lock();

 private:
  explicit Lock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace melliwax::preferences_file
