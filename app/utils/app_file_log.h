#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "utils/clock.h"
#include "utils/log_output_io.h"
#include "utils/timers.h"

namespace melliwax {

struct LogRecord {
  LogLevel level = LogLevel::info;
  std::chrono::system_clock::time_point time;
  std::string message;
  std::optional<std::string> error;
  std::optional<std::string> stackTrace;
};

// One record as one entry: local time, " [LEVEL] ", message, then the error and the stack
// trace on lines of their own when they are attached.
std::string formatLogRecord(const LogRecord& record);

// The file log. Until start-up has set up the file it writes to the console; afterwards it
// writes every level, and only to the file.
class AppFileLogger {
 public:
  explicit AppFileLogger(Clock& clock = Clock::system());

  void log(LogLevel level, const std::string& message, std::optional<std::string> error = std::nullopt,
           std::optional<std::string> stackTrace = std::nullopt);
  void info(const std::string& message) { log(LogLevel::info, message); }
  void warning(const std::string& message, std::optional<std::string> error = std::nullopt) {
    log(LogLevel::warning, message, std::move(error));
  }
  void error(const std::string& message, std::optional<std::string> error = std::nullopt) {
    log(LogLevel::error, message, std::move(error));
  }

  void setOutput(std::unique_ptr<LogOutput> output) { output_ = std::move(output); }
  void flush() { output_->flush(); }

 private:
  Clock& clock_;
  std::unique_ptr<LogOutput> output_;
};

AppFileLogger& appFileLogger();

// Points the logger at "latest.log" in the given directory. A failure is printed and leaves
// the logger on the console.
void initAppFileLog(AppFileLogger& logger, const std::filesystem::path& directory, Clock& clock,
                    TimerFactory& timers);
// The same for the shared logger and the "logs" directory of the application-support directory.
void initAppFileLog();

}  // namespace melliwax
