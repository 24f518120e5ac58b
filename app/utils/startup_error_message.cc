/*
 * Turns the exception that stopped start-up into a message for the user. classifyStartupFailure
 * rethrows the stored exception to learn its type and reduces it to a cause, a path and the
 * error's own text; startupErrorMessage then fills the texts of that cause, in the chosen
 * language, with those values and the log file. startupLogFile finds the log path separately and
 * may return none. Looking up the support directory can itself throw, so both places that ask for
 * it catch the error.
 */
#include "utils/startup_error_message.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <sqlcipher/sqlite3.h>

#include "sync/database_error.h"
#include "utils/app_paths.h"
#include "utils/error_text.h"

namespace melliwax {

namespace fs = std::filesystem;

namespace {

using Cause = StartupFailureCause;

Cause causeOfErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return Cause::noPermission;
    case ENOSPC:
    case EDQUOT:
      return Cause::diskFull;
    case ENOTDIR:
    case EEXIST:
      return Cause::folderIsFile;
    case EISDIR:
      return Cause::fileIsFolder;
    default:
      return Cause::unexpected;
  }
}

Cause causeOfDatabaseError(int code, int systemErrno) {
  // The low byte of an SQLite result code is its primary code, so extended codes fold onto it:
  // SQLITE_IOERR_READ (266) & 0xff gives 10, SQLITE_IOERR.
  switch (code & 0xff) {
    case SQLITE_NOTADB:
      return Cause::wrongKey;
    case SQLITE_CORRUPT:
      return Cause::damaged;
    case SQLITE_FULL:
      return Cause::diskFull;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Cause::inUse;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return Cause::noPermission;
    case SQLITE_CANTOPEN: {
      // SQLite says only that it could not open; the errno says why, and a refusal is by far
      // the likeliest reason.
      const Cause cause = causeOfErrno(systemErrno);
      // ENOENT, for one, is not listed in causeOfErrno and so ends as noPermission here, while
      // ENOSPC stays diskFull.
      return cause == Cause::unexpected ? Cause::noPermission : cause;
    }
    case SQLITE_IOERR:
      // No such fallback here: an I/O error with an unlisted errno, such as EIO, stays unexpected.
      return causeOfErrno(systemErrno);
    default:
      return Cause::unexpected;
  }
}

StartupFailure classify(std::exception_ptr error) {
  try {
    // An exception_ptr shows its type only when rethrown, and it must not be null.
    // filesystem_error derives from system_error, so its handler has to come first or the path
    // would be lost.
    std::rethrow_exception(error);
  } catch (const sync::DatabaseError& e) {
    return {causeOfDatabaseError(e.code(), e.systemErrno()), e.file(), {}};
  } catch (const fs::filesystem_error& e) {
    return {causeOfErrno(e.code().value()), e.path1(), {}};
  } catch (const std::system_error& e) {
    const auto& category = e.code().category();
    // Only in these two categories is the number read as an errno; the same number in another
    // category means something else.
    const bool isErrno = category == std::generic_category() || category == std::system_category();
    return {isErrno ? causeOfErrno(e.code().value()) : Cause::unexpected, {}, {}};
  } catch (...) {
    return {};
  }
}

std::string replaced(std::string_view text, std::string_view placeholder, const std::string& value) {
  std::string result(text);
  // Only the first placeholder is filled, and a text without one comes back unchanged.
  if (const auto at = result.find(placeholder); at != std::string::npos) {
    result.replace(at, placeholder.size(), value);
  }
  return result;
}

std::string_view causeText(const StartupErrorTexts& texts, Cause cause) {
  switch (cause) {
    case Cause::wrongKey:
      return texts.wrongKey;
    case Cause::damaged:
      return texts.damaged;
    case Cause::noPermission:
      return texts.noPermission;
    case Cause::diskFull:
      return texts.diskFull;
    case Cause::inUse:
      return texts.inUse;
    case Cause::folderIsFile:
      return texts.folderIsFile;
    case Cause::fileIsFolder:
      return texts.fileIsFolder;
    case Cause::unexpected:
      return texts.unexpected;
  }
  return texts.unexpected;
}

}  // namespace

StartupFailure classifyStartupFailure(std::exception_ptr error) {
  StartupFailure failure = classify(error);
  failure.detail = errorText(error);
  // An error that names no file (a preferences store's read error, say) still happened in the
  // application-support directory.
  if (failure.path.empty() && failure.cause != Cause::unexpected) {
    try {
      failure.path = resolveApplicationSupportDirectory();
    } catch (const std::exception&) {
      // With no directory to name, the failure falls back to the cause that can do without a path;
      // detail still holds the original error's text.
      failure.cause = Cause::unexpected;
    }
  }
  return failure;
}

StartupErrorMessage startupErrorMessage(const StartupFailure& failure, const std::optional<fs::path>& logFile,
                                        AppLanguage language) {
  const StartupErrorTexts& texts = startupErrorTexts(language);
  std::string text = replaced(causeText(texts, failure.cause), "{path}", failure.path.string());
  text += "\n\n";
  text += logFile ? replaced(texts.logFile, "{path}", logFile->string()) : std::string(texts.noLogFile);
  // Each part is filled before it is joined on, so a path that happens to contain "{detail}" is
  // not taken for the placeholder.
  text += "\n\n" + replaced(texts.details, "{detail}", failure.detail);
  return {std::string(texts.title), text, std::string(texts.quit)};
}

std::optional<fs::path> startupLogFile() {
  try {
    const fs::path file = resolveApplicationSupportDirectory() / "logs" / "latest.log";
    // A missing file gives false; other file system errors throw and are caught below. The write
    // check leaves out a log that this user could not have written to.
    if (fs::is_regular_file(file) && ::access(file.c_str(), W_OK) == 0) return file;
  } catch (const std::exception&) {
    // No home to find the directory in: there is no log file to name either.
  }
  return std::nullopt;
}

}  // namespace melliwax
