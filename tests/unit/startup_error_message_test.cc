/*
 * Checks how an exception caught during start-up becomes a cause, a path and a detail, and how
 * those become the message shown to the user. Small helpers throw real exceptions and capture
 * them, since the classifier works from an exception_ptr. The message tests then build failures by
 * hand and look at the text in English and Chinese, with and without a log file. Tests that depend
 * on the data folder point XDG_DATA_HOME at a temporary directory first.
 */
#include "utils/startup_error_message.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <system_error>

#include <sqlcipher/sqlite3.h>

#include "sync/database_error.h"
#include "temp_dir.h"

namespace melliwax {
namespace {

namespace fs = std::filesystem;
using Cause = StartupFailureCause;
using sync::DatabaseError;
using testing::ScopedEnv;
using testing::TempDir;

// Throwing and catching keeps the exception's real type, which the classifier needs to tell errors
// apart. Values that are not exceptions, such as an int, are captured too. A thrower that returns
// normally gives a null pointer.
std::exception_ptr errorOf(const std::function<void()>& thrower) {
  try {
    thrower();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// The code may be a primary or an extended SQLite result code. An errno of 0 means that none was
// recorded, which leaves the result code to decide alone.
std::exception_ptr databaseError(int code, int systemErrno = 0) {
  return errorOf([=] { throw DatabaseError("failed", code, systemErrno, "/data/melliwax-sync.db"); });
}

std::exception_ptr systemError(int error) {
  return errorOf([=] { throw std::system_error(error, std::generic_category(), "preferences.json"); });
}

// Unlike a plain system_error, this exception carries the path, so the expected path in the table
// is the one given here.
std::exception_ptr fileSystemError(int error) {
  return errorOf([=] {
    throw fs::filesystem_error("cannot create directories", "/data/com.quintarc.melliwax",
                               std::error_code(error, std::generic_category()));
  });
}

TEST(StartupFailureCause, ComesFromTheResultCodeOrTheErrno) {
  TempDir temp;
  // Must be set before anything is classified: the rows for system errors expect the support
  // directory under this temporary folder.
  ScopedEnv xdg("XDG_DATA_HOME", temp.path().string());
  // This path and the next repeat the ones built into the helpers above and have to be changed
  // together with them.
  const fs::path database = "/data/melliwax-sync.db";
  const fs::path folder = "/data/com.quintarc.melliwax";
  const fs::path supportDirectory = temp / "com.quintarc.melliwax";
  // Where an errno is recorded it can refine the result code. SQLITE_CANTOPEN alone means no
  // permission, but with EISDIR it is a folder in the file's place and with ENOSPC a full disk.
  // Extended codes are expected to act like their primary code: SQLITE_BUSY_RECOVERY is 261, whose
  // low byte is 5, SQLITE_BUSY.
  struct Case {
    const char* what;
    std::exception_ptr error;
    Cause cause;
    fs::path path;
  } cases[] = {
      {"not a database", databaseError(SQLITE_NOTADB), Cause::wrongKey, database},
      {"corrupt", databaseError(SQLITE_CORRUPT), Cause::damaged, database},
      {"read-only", databaseError(SQLITE_READONLY), Cause::noPermission, database},
      {"read-only, cannot lock", databaseError(SQLITE_READONLY_CANTLOCK), Cause::noPermission, database},
      {"read-only, moved", databaseError(SQLITE_READONLY_DBMOVED), Cause::noPermission, database},
      {"no permission", databaseError(SQLITE_PERM), Cause::noPermission, database},
      {"cannot open, refused", databaseError(SQLITE_CANTOPEN, EACCES), Cause::noPermission, database},
      {"cannot open, no errno", databaseError(SQLITE_CANTOPEN), Cause::noPermission, database},
      {"cannot open a folder", databaseError(SQLITE_CANTOPEN, EISDIR), Cause::fileIsFolder, database},
      {"cannot create, disk full", databaseError(SQLITE_CANTOPEN, ENOSPC), Cause::diskFull, database},
      {"full", databaseError(SQLITE_FULL), Cause::diskFull, database},
      {"no room for the index", databaseError(SQLITE_IOERR_SHMSIZE, ENOSPC), Cause::diskFull, database},
      {"over quota", databaseError(SQLITE_IOERR_WRITE, EDQUOT), Cause::diskFull, database},
      {"write refused", databaseError(SQLITE_IOERR_WRITE, EROFS), Cause::noPermission, database},
      {"hardware", databaseError(SQLITE_IOERR_READ, EIO), Cause::unexpected, database},
      {"busy", databaseError(SQLITE_BUSY), Cause::inUse, database},
      {"busy recovering", databaseError(SQLITE_BUSY_RECOVERY), Cause::inUse, database},
      {"locked", databaseError(SQLITE_LOCKED), Cause::inUse, database},
      {"the client's own", databaseError(0), Cause::unexpected, database},
      {"constraint", databaseError(SQLITE_CONSTRAINT_UNIQUE), Cause::unexpected, database},
      {"folder is a file", fileSystemError(ENOTDIR), Cause::folderIsFile, folder},
      {"folder exists as a file", fileSystemError(EEXIST), Cause::folderIsFile, folder},
      {"folder refused", fileSystemError(EACCES), Cause::noPermission, folder},
      {"folder on a full disk", fileSystemError(ENOSPC), Cause::diskFull, folder},
      // A preferences store names its file only in its message.
      {"preferences refused", systemError(EACCES), Cause::noPermission, supportDirectory},
      {"preferences not permitted", systemError(EPERM), Cause::noPermission, supportDirectory},
      {"preferences on a read-only disk", systemError(EROFS), Cause::noPermission, supportDirectory},
      {"preferences are a folder", systemError(EISDIR), Cause::fileIsFolder, supportDirectory},
      {"preferences on a full disk", systemError(ENOSPC), Cause::diskFull, supportDirectory},
      {"another errno", systemError(EIO), Cause::unexpected, {}},
      {"not an errno",
       errorOf([] { throw std::system_error(std::make_error_code(std::future_errc::no_state)); }),
       Cause::unexpected,
       {}},
      {"anything else", errorOf([] { throw std::runtime_error("HOME is not set"); }), Cause::unexpected, {}},
      {"not even an exception", errorOf([] { throw 42; }), Cause::unexpected, {}},
  };
  for (const auto& c : cases) {
    const StartupFailure failure = classifyStartupFailure(c.error);
    EXPECT_EQ(failure.cause, c.cause) << c.what;
    // An unexpected cause does not imply an empty path: database errors keep theirs, while an
    // unmatched errno or a foreign exception has none. The future error belongs to another error
    // category, so its number must not be read as an errno.
    EXPECT_EQ(failure.path, c.path) << c.what;
    // Even a thrown int has to yield some detail, because the message quotes it.
    EXPECT_FALSE(failure.detail.empty()) << c.what;
  }
}

// Add new causes here as well; the message test only covers what this list holds.
constexpr Cause kCauses[] = {Cause::wrongKey, Cause::damaged,      Cause::noPermission, Cause::diskFull,
                             Cause::inUse,    Cause::folderIsFile, Cause::fileIsFolder, Cause::unexpected};

TEST(StartupErrorMessage, EachCauseHasItsOwnTextInBothLanguages) {
  const fs::path path = "/home/bee/.local/share/com.quintarc.melliwax/melliwax-sync.db";
  const fs::path log = "/home/bee/.local/share/com.quintarc.melliwax/logs/latest.log";
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    // Collected afresh for each language. Path, log and detail are the same for all causes, so the
    // set reaches the size of kCauses only if the wording differs each time.
    std::set<std::string> texts;
    for (const Cause cause : kCauses) {
      const auto message = startupErrorMessage({cause, path, "database is locked"}, log, language);
      const std::string where = std::string(AppLocalizations::codeOf(language)) + " cause " +
                                std::to_string(static_cast<int>(cause));
      texts.insert(message.text);
      // An unexpected failure may have no path, so its text is not required to show one.
      if (cause != Cause::unexpected) {
        EXPECT_NE(message.text.find(path.string()), std::string::npos) << where;
      }
      EXPECT_NE(message.text.find(log.string()), std::string::npos) << where;
      EXPECT_NE(message.text.find("database is locked"), std::string::npos) << where;
      EXPECT_NE(message.text.find(language == AppLanguage::chinese ? "怎么办" : "What to do"),
                std::string::npos)
          << where;
      // A brace left in the text means a placeholder was not filled in. This works because the
      // path, log and detail used here contain none.
      EXPECT_EQ(message.text.find('{'), std::string::npos) << where << ": " << message.text;
      // Whether anything was changed depends on what failed; no cause claims it in general.
      EXPECT_EQ(message.text.find("data has not been changed"), std::string::npos) << where;
    }
    EXPECT_EQ(texts.size(), std::size(kCauses)) << AppLocalizations::codeOf(language);
  }
  // A default-made failure is enough here, since only the title and the button label are looked
  // at.
  EXPECT_EQ(startupErrorMessage({}, log, AppLanguage::english).title, "melliwax could not start");
  EXPECT_EQ(startupErrorMessage({}, log, AppLanguage::chinese).title, "melliwax 无法启动");
  EXPECT_EQ(startupErrorMessage({}, log, AppLanguage::chinese).quitLabel, "退出(_Q)");
}

TEST(StartupErrorMessage, SaysSoWhenThereIsNoLogFile) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    const auto withLog = startupErrorMessage({Cause::damaged, "/x.db", "d"}, fs::path("/l.log"), language);
    const auto withoutLog = startupErrorMessage({Cause::damaged, "/x.db", "d"}, std::nullopt, language);
    EXPECT_NE(withoutLog.text, withLog.text);
    EXPECT_EQ(withoutLog.text.find("/l.log"), std::string::npos);
    // The sentence is taken from the text table instead of being spelled out, so rewording it does
    // not break this test.
    EXPECT_NE(withoutLog.text.find(startupErrorTexts(language).noLogFile), std::string::npos);
  }
}

TEST(StartupErrorMessage, NamesTheLogFileOnlyWhenStartUpCouldWriteIt) {
  TempDir temp;
  ScopedEnv xdg("XDG_DATA_HOME", temp.path().string());
  // The folder is set but nothing has been written, so there is no log to name.
  EXPECT_EQ(startupLogFile(), std::nullopt);
  const fs::path log = temp / "com.quintarc.melliwax" / "logs" / "latest.log";
  // Opening a stream does not create missing folders, so they have to exist first.
  fs::create_directories(log.parent_path());
  // The temporary stream creates an empty file and closes it at once. The file need not have any
  // content to be named.
  std::ofstream{log};
  EXPECT_EQ(startupLogFile(), log);
}

}  // namespace
}  // namespace melliwax
