#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "utils/clock.h"
#include "utils/timers.h"

namespace melliwax {

enum class LogLevel { trace, debug, info, warning, error, fatal };

// Where formatted log entries go.
class LogOutput {
 public:
  virtual ~LogOutput() = default;
  virtual void write(LogLevel level, std::string entry) = 0;
  virtual void flush() {}
};

// Prints every entry on standard output at once.
class ConsoleLogOutput final : public LogOutput {
 public:
  void write(LogLevel level, std::string entry) override;
};

// "latest.log" in the log directory: warnings and worse are written at once, the rest every
// two seconds; every minute a file past 512 KiB is rotated, keeping the five newest.
class FileLogOutput final : public LogOutput {
 public:
  static constexpr std::uintmax_t kRotateAboveBytes = 524'288;
  static constexpr std::size_t kKeptRotatedFiles = 5;
  static constexpr std::size_t kBufferedRecordsLimit = 2000;

  // Creates the directory and opens the file; throws when either fails.
  FileLogOutput(std::filesystem::path directory, Clock& clock, TimerFactory& timers);
  ~FileLogOutput() override;

  void write(LogLevel level, std::string entry) override;
  void flush() override;
  void checkSize();

  std::filesystem::path currentFile() const { return directory_ / "latest.log"; }

 private:
  void open();
  void close();
  void rotate();
  void pruneRotated();

  std::filesystem::path directory_;
  Clock& clock_;
  std::FILE* file_ = nullptr;
  std::vector<std::string> buffer_;
  std::unique_ptr<Timer> writeTimer_;
  std::unique_ptr<Timer> sizeTimer_;
};

// The file output for the given log directory.
std::unique_ptr<FileLogOutput> createAppFileLogOutput(const std::filesystem::path& directory, Clock& clock,
                                                      TimerFactory& timers);

// Name of a rotated file for a local time, e.g. 2025-03-08-21-05-09-042.log.
std::string rotatedLogName(std::chrono::system_clock::time_point time);

}  // namespace melliwax
