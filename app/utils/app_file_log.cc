/*
 * Turns log calls into text entries and passes them to the current output. log() stamps the
 * message with the logger's clock, formatLogRecord() lays it out, and the output decides when it
 * is written. The constructor installs a console output, and start-up replaces it through
 * setOutput() once a file output has been built.
 */
#include "utils/app_file_log.h"

#include <iostream>

#include "utils/app_paths.h"
#include "utils/local_time.h"

namespace melliwax {

namespace {

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::trace:
      return "TRACE";
    case LogLevel::debug:
      return "DEBUG";
    case LogLevel::info:
      return "INFO";
    case LogLevel::warning:
      return "WARNING";
    case LogLevel::error:
      return "ERROR";
    case LogLevel::fatal:
      return "FATAL";
  }
  // Reached only by a value outside the enumerators.
  return "INFO";
}

}  // namespace

std::string formatLogRecord(const LogRecord& record) {
  std::string entry =
      LocalTime::of(record.time).iso8601() + " [" + levelName(record.level) + "] " + record.message;
  // The error goes on an indented line of its own, the stack trace below it unindented.
  if (record.error) entry += "\n  error: " + *record.error;
  if (record.stackTrace) entry += "\n" + *record.stackTrace;
  return entry;
}

AppFileLogger::AppFileLogger(Clock& clock) : clock_(clock), output_(std::make_unique<ConsoleLogOutput>()) {}

void AppFileLogger::log(LogLevel level, const std::string& message, std::optional<std::string> error,
                        std::optional<std::string> stackTrace) {
  output_->write(level,
                 formatLogRecord({level, clock_.now(), message, std::move(error), std::move(stackTrace)}));
}

AppFileLogger& appFileLogger() {
  static AppFileLogger logger;
  return logger;
}

void initAppFileLog(AppFileLogger& logger, const std::filesystem::path& directory, Clock& clock,
                    TimerFactory& timers) {
  try {
    // The file output is built before setOutput() is entered, so a throw leaves the former output
    // in place.
    logger.setOutput(createAppFileLogOutput(directory, clock, timers));
  } catch (const std::exception& error) {
    std::cout << "初始化日志文件失败：" << error.what() << std::endl;
  }
}

void initAppFileLog() {
  // Finding or creating the support directory can throw before the inner function's own try is
  // entered.
  try {
    initAppFileLog(appFileLogger(), applicationSupportDirectory() / "logs", Clock::system(),
                   TimerFactory::mainLoop());
  } catch (const std::exception& error) {
    std::cout << "初始化日志文件失败：" << error.what() << std::endl;
  }
}

}  // namespace melliwax
