/*
 * Reads and replaces a small JSON file so that a reader gets either the old text or the new, not a
 * mixture. read returns default contents for a missing file, marks unusable text as damaged and
 * throws when the file cannot be read at all. replace writes a temporary file beside the target,
 * flushes it and renames it over; setAside moves the file out of the way under a new name. These
 * functions do not take the Lock themselves, so a caller that reads and then replaces must hold it
 * across both.
 */
#include "services/preferences_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>
#include <system_error>

namespace melliwax::preferences_file {

namespace fs = std::filesystem;

namespace {

// The letters mkstemp puts in place of "XXXXXX".
constexpr std::string_view kTemporaryLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTemporarySuffixLength = 6;

[[noreturn]] void throwErrno(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

// Takes errno as it stands on entry. Where clean-up calls come in between, the value is saved
// first and given to the other overload.
[[noreturn]] void throwErrno(const std::string& what) { throwErrno(errno, what); }

// Closes its descriptor on every way out of read, early returns and exceptions included. Copying
// is barred because two owners would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// For example, 2 s and 5 ns give 2,000,000,005.
std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// A replaced file normally shows in the inode, a write in place in the size or times, so comparing
// two identities tells whether the file changed.
Identity identityFrom(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

// Scans brackets outside strings, so the depth is known before anything is built from the text.
bool nestedDeeperThan(std::string_view text, int limit) {
  // With a limit of 2, "[[1]]" passes and "[[[" stops at the third bracket. Surplus closing
  // brackets take the depth below zero, which does no harm: the parser rejects the text at the
  // first of them.
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      // The character after a backslash is passed over, so an escaped quote does not end the
      // string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return true;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return false;
}

Contents damaged(std::string damage, Identity identity) {
  Contents contents;
  contents.state = Contents::State::damaged;
  contents.damage = std::move(damage);
  contents.identity = identity;
  return contents;
}

void writeAll(int fd, const std::string& text, const std::string& path) {
  std::size_t written = 0;
  while (written < text.size()) {
    // write may take only part of the text or be interrupted by a signal, so the loop goes on from
    // the count reached.
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno("cannot write " + path);
    }
    written += static_cast<std::size_t>(n);
  }
}

// So that a rename survives a power loss, the directory entry is flushed as well.
void syncDirectory(const fs::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: the rename has already happened, so a failure here is not reported.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool isTemporaryName(const std::string& name, const std::string& base) {
  // For the base prefs.json, prefs.json.aB3xY9 matches: the base, a dot and six letters or digits.
  if (name.size() != base.size() + 1 + kTemporarySuffixLength) return false;
  if (name.compare(0, base.size(), base) != 0 || name[base.size()] != '.') return false;
  return name.find_first_not_of(kTemporaryLetters, base.size() + 1) == std::string::npos;
}

}  // namespace

// Empty on any failure of stat, not only for a missing file.
std::optional<Identity> identityOf(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return identityFrom(info);
}

Contents read(const fs::path& file) {
  const std::string name = file.string();
  // Non-blocking, so a pipe at that path cannot hold start-up.
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    throwErrno("cannot read the preferences file " + name);
  }
  // Asked of the open descriptor, not the path, so that type, size and identity belong to the very
  // file being read.
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throwErrno("cannot read the preferences file " + name);
  if (S_ISDIR(info.st_mode)) throwErrno(EISDIR, "cannot read the preferences file " + name);
  if (!S_ISREG(info.st_mode)) throwErrno(EINVAL, "the preferences file " + name + " is not a regular file");
  const Identity identity = identityFrom(info);
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxBytes) return damaged("is larger than 1 MiB", identity);

  std::string text;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno("cannot read the preferences file " + name);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Checked again because the file may have grown since fstat; the text exceeds the limit by at
    // most one buffer.
    if (text.size() > kMaxBytes) return damaged("is larger than 1 MiB", identity);
  }
  if (nestedDeeperThan(text, kMaxDepth)) return damaged("is nested too deeply", identity);
  // The last argument turns exceptions off, so malformed text gives a discarded value instead.
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return damaged("is not valid JSON", identity);
  if (!parsed.is_object()) return damaged("does not hold a JSON object", identity);
  Contents contents;
  contents.state = Contents::State::good;
  contents.values = std::move(parsed);
  contents.identity = identity;
  return contents;
}

void replace(const fs::path& file, const std::string& text) {
  // Placed in the target's directory, because rename replaces a file atomically only within one
  // file system. mkstemp fills in the X's in this string and creates the file readable and
  // writable by its owner alone, a mode the replaced file then has.
  std::string temporary = file.string() + "." + std::string(kTemporarySuffixLength, 'X');
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throwErrno("cannot create a temporary file beside " + file.string());
  try {
    writeAll(fd, text, temporary);
    // Flushed before the rename; otherwise a power loss could leave the final name on a file whose
    // data never reached the disk.
    if (::fsync(fd) != 0) throwErrno("cannot flush " + temporary);
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    // unlink may overwrite errno, so the reason for the failed close is kept first.
    const int saved = errno;
    ::unlink(temporary.c_str());
    throwErrno(saved, "cannot close " + temporary);
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temporary.c_str());
    throwErrno(saved, "cannot replace " + file.string());
  }
  syncDirectory(file.parent_path());
}

fs::path setAside(const fs::path& file) {
  const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  fs::path aside = file;
  aside += ".corrupt-" + std::to_string(stamp);
  // An earlier copy set aside in the same millisecond is never replaced.
  std::error_code error;
  // symlink_status does not follow links, so a dangling link also counts as a taken name. For
  // stamp 5 the names tried are .corrupt-5, .corrupt-5-1, .corrupt-5-2 and so on.
  for (int n = 1; fs::exists(fs::symlink_status(aside, error)); ++n) {
    aside = file;
    aside += ".corrupt-" + std::to_string(stamp) + "-" + std::to_string(n);
  }
  if (::rename(file.c_str(), aside.c_str()) != 0) throwErrno("cannot move " + file.string() + " aside");
  syncDirectory(file.parent_path());
  return aside;
}

// Deletes the temporaries of replacements that never reached their rename. Run it with the lock
// held, or it may delete one that another process is still writing. Entries that cannot be removed
// are passed over and not counted.
int removeStaleTemporaries(const fs::path& file) {
  const std::string base = file.filename().string();
  std::error_code error;
  int removed = 0;
  for (fs::directory_iterator entry(file.parent_path(), error), end; !error && entry != end;
       entry.increment(error)) {
    if (!isTemporaryName(entry->path().filename().string(), base)) continue;
    std::error_code statusError;
    // Judged without following links, so a link or directory with a matching name is left in
    // place.
    if (!fs::is_regular_file(entry->symlink_status(statusError)) || statusError) continue;
    if (::unlink(entry->path().c_str()) == 0) ++removed;
  }
  return removed;
}

// Blocks until the lock is free. The lock is advisory: it holds back only those who also take it.
Lock Lock::acquire(const fs::path& lockFile) {
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) throwErrno("cannot open the lock file " + lockFile.string());
  // Owned from here on, so a throw in the loop below closes the descriptor.
  Lock lock(fd);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) throwErrno("cannot lock " + lockFile.string());
  }
  return lock;
}

std::optional<Lock> Lock::acquireIfWritable(const fs::path& lockFile) {
  try {
    return acquire(lockFile);
  } catch (const std::system_error& error) {
    const int code = error.code().value();
    // Missing permission or a read-only file system gives an empty result, so the caller can go on
    // without a lock; other errors still throw.
    if (code == EACCES || code == EPERM || code == EROFS) return std::nullopt;
    throw;
  }
}

Lock::~Lock() {
  // Closing the descriptor releases the lock; the lock file itself stays on disk for the next
  // holder.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace melliwax::preferences_file
