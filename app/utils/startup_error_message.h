#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "l10n/app_localizations.h"

namespace melliwax {

// Why start-up stopped, as far as it matters to what the user can do about it.
enum class StartupFailureCause {
  wrongKey,      // the database is not one of ours, or was made with another key
  damaged,       // the database is cut short or corrupted
  noPermission,  // a file or folder is read-only or someone else's
  diskFull,
  inUse,         // another program holds the database locked
  folderIsFile,  // a file stands where a folder belongs
  fileIsFolder,  // a folder stands where a file belongs
  unexpected,
};

struct StartupFailure {
  StartupFailureCause cause = StartupFailureCause::unexpected;
  // The file or folder concerned: the one the error names, else the application-support
  // directory; empty for an unexpected failure.
  std::filesystem::path path;
  // The error's own text, for the curious and for a report.
  std::string detail;
};

// Reads the cause from the error: SQLite's result code for a database error (with the errno
// beneath it for an I/O error), the errno of a system or file system error.
StartupFailure classifyStartupFailure(std::exception_ptr error);

struct StartupErrorMessage {
  std::string title;
  std::string text;
  std::string quitLabel;
};

// What happened, what to do, what was left as it was, where the log is, and the details.
StartupErrorMessage startupErrorMessage(const StartupFailure& failure,
                                        const std::optional<std::filesystem::path>& logFile,
                                        AppLanguage language);

// The log file that start-up wrote to, when it could write one.
std::optional<std::filesystem::path> startupLogFile();

}  // namespace melliwax
