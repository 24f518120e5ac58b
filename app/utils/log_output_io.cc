/*
 * Writes log entries to the console or to a buffered file that rotates by size. Entries gather in
 * buffer_ until a warning, a full buffer, the write timer or the destructor flushes them to file_.
 * The size timer calls checkSize(), which may rotate: the current file is renamed, old ones are
 * pruned and a new one is opened. file_ is null while no file is open, and open(), close() and
 * flush() all accept that state.
 */
#include "utils/log_output_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <system_error>

#include "utils/app_paths.h"
#include "utils/local_time.h"

namespace melliwax {

namespace fs = std::filesystem;

void ConsoleLogOutput::write(LogLevel, std::string entry) { std::cout << entry << std::endl; }

FileLogOutput::FileLogOutput(fs::path directory, Clock& clock, TimerFactory& timers)
    : directory_(std::move(directory)), clock_(clock) {
  createPrivateDirectory(directory_);
  open();
  if (file_ == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot open " + currentFile().string());
  }
  // The timers start once the file is open, because a throw above ends the construction.
  writeTimer_ = timers.periodic(std::chrono::seconds(2), [this] { flush(); });
  sizeTimer_ = timers.periodic(std::chrono::seconds(60), [this] { checkSize(); });
  // A file left too large by an earlier run is rotated now, not a minute later.
  checkSize();
}

FileLogOutput::~FileLogOutput() {
  flush();
  close();
}

void FileLogOutput::write(LogLevel level, std::string entry) {
  // Measured before the push: with 2000 entries waiting, the next one joins them and all 2001 are
  // flushed.
  const bool bufferFull = buffer_.size() >= kBufferedRecordsLimit;
  buffer_.push_back(std::move(entry));
  if (level >= LogLevel::warning || bufferFull) flush();
}

void FileLogOutput::flush() {
  if (buffer_.empty()) return;
  auto entries = std::move(buffer_);
  buffer_.clear();
  // These entries have already left the buffer, so they are dropped and only their count is
  // reported.
  if (file_ == nullptr) {
    std::cout << "Log file " << currentFile().string() << " is not open; " << entries.size()
              << " entries not written" << std::endl;
    return;
  }
  for (const auto& entry : entries) {
    std::fputs(entry.c_str(), file_);
    std::fputc('\n', file_);
  }
  if (std::fflush(file_) != 0 || std::ferror(file_)) {
    std::cout << "Writing " << currentFile().string() << " failed: " << std::strerror(errno) << std::endl;
    // The error flag is sticky; left set, it would make each later flush report a failure.
    std::clearerr(file_);
  }
}

void FileLogOutput::checkSize() {
  try {
    std::error_code missing;
    const auto size = fs::file_size(currentFile(), missing);
    // A missing or unreadable file is left alone, and exactly 524288 bytes do not yet rotate.
    if (missing || size <= kRotateAboveBytes) return;
    rotate();
  } catch (const std::exception& error) {
    std::cout << "Log size check failed: " << error.what() << std::endl;
    // rotate() can throw with the file closed. Closing and reopening works from either state and
    // resumes on "latest.log", which is still the old file if the rename failed.
    close();
    open();
  }
}

void FileLogOutput::rotate() {
  // Waiting entries belong to the old file, so they go out before the rename. open() comes last
  // and creates a fresh "latest.log", the old one having moved away.
  flush();
  close();
  fs::rename(currentFile(), directory_ / rotatedLogName(clock_.now()));
  pruneRotated();
  open();
}

void FileLogOutput::pruneRotated() {
  std::vector<std::pair<fs::file_time_type, fs::path>> rotated;
  for (const auto& entry : fs::directory_iterator(directory_)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".log") continue;
    if (entry.path().filename() == "latest.log") continue;
    rotated.emplace_back(entry.last_write_time(), entry.path());
  }
  if (rotated.size() <= kKeptRotatedFiles) return;
  // Oldest first; names carry the rotation time, so they break ties between equal times.
  std::sort(rotated.begin(), rotated.end());
  // With seven rotated files and five kept, indexes 0 and 1 are removed. Adding on the left avoids
  // an unsigned subtraction.
  for (std::size_t i = 0; i + kKeptRotatedFiles < rotated.size(); ++i) fs::remove(rotated[i].second);
}

void FileLogOutput::open() {
  if (file_ != nullptr) return;
  // The log names the user's files and what went wrong with them: for the owner only, and an
  // older build's log readable by everyone is tightened.
  const int descriptor = ::open(currentFile().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  // file_ stays null on failure; the constructor turns that into an exception, later callers carry
  // on without a file.
  if (descriptor < 0) return;
  struct stat status {};
  if (::fstat(descriptor, &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & 077) != 0) {
    ::fchmod(descriptor, status.st_mode & 07700);
  }
  file_ = ::fdopen(descriptor, "a");
  // fclose() closes the descriptor once fdopen() has succeeded; before that it must be closed
  // here.
  if (file_ == nullptr) ::close(descriptor);
}

void FileLogOutput::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

std::unique_ptr<FileLogOutput> createAppFileLogOutput(const fs::path& directory, Clock& clock,
                                                      TimerFactory& timers) {
  return std::make_unique<FileLogOutput>(directory, clock, timers);
}

std::string rotatedLogName(std::chrono::system_clock::time_point time) {
  const auto local = LocalTime::of(time);
  char name[40];
  // Microseconds are cut to milliseconds: 42137 becomes "042". Fixed widths make names sort by
  // local time.
  std::snprintf(name, sizeof name, "%04d-%02d-%02d-%02d-%02d-%02d-%03d.log", local.year, local.month,
                local.day, local.hour, local.minute, local.second, local.microsecond / 1000);
  return name;
}

}  // namespace melliwax
