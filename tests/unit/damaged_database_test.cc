// Start-up on a damaged or unusable database: the open fails with an error whose cause the
// start-up error window tells the user, and the file is left byte for byte as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include <sqlcipher/sqlite3.h>

#include "permission_checks.h"
#include "temp_database.h"
#include "utils/startup_error_message.h"

namespace melliwax {
namespace {

namespace fs = std::filesystem;
using Cause = StartupFailureCause;
using testing::readFile;
using testing::ScopedPermissionChecks;
using testing::TempAppDatabase;
using testing::TempDir;

constexpr char kOtherKey[] =
    "melliwaxother-key-v1:abababababababababababababababababababababababababababababababab";

void writeFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// A database of the app's own with a few rows, closed (so its write-ahead log is folded in).
void makeDatabase(const fs::path& directory, const char* key = testing::kTestDatabaseKey) {
  TempAppDatabase database(directory, key);
  for (int i = 0; i < 40; ++i) {
    database.database.db().insert("gardens",
                                  {{"name", std::string(200, 'g')}, {"sessions", std::int64_t{i}}});
  }
}

void makePlainSqlite(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db,
               "CREATE TABLE gardens (id TEXT PRIMARY KEY, name TEXT); INSERT INTO gardens VALUES ('g', 'x')",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

std::string randomBytes(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

struct Case {
  const char* what;
  // Turns a good profile (the directory holding a closed database) into the damaged one.
  std::function<void(const fs::path& directory)> damage;
  Cause cause;
  bool checkedAsAnyUser = false;
  // The directory start-up uses, when not the profile's.
  std::function<fs::path(const fs::path& directory)> supportDirectory = nullptr;
};

const Case kCases[] = {
    {"truncated inside a page",
     [](const fs::path& d) {
       fs::resize_file(d / "melliwax-sync.db", fs::file_size(d / "melliwax-sync.db") - 100);
     },
     Cause::damaged},
    {"truncated inside the first page",
     [](const fs::path& d) { fs::resize_file(d / "melliwax-sync.db", 512); }, Cause::damaged},
    {"truncated to half its pages",
     [](const fs::path& d) {
       fs::resize_file(d / "melliwax-sync.db", fs::file_size(d / "melliwax-sync.db") / 2048 * 1024);
     },
     Cause::damaged},
    {"emptied beside a write-ahead log",
     [](const fs::path& d) {
       fs::resize_file(d / "melliwax-sync.db", 0);
       writeFile(d / "melliwax-sync.db-wal", randomBytes(4096));
     },
     Cause::damaged},
    {"random bytes", [](const fs::path& d) { writeFile(d / "melliwax-sync.db", randomBytes(8192)); },
     Cause::wrongKey},
    {"unencrypted",
     [](const fs::path& d) {
       fs::remove(d / "melliwax-sync.db");
       makePlainSqlite(d / "melliwax-sync.db");
     },
     Cause::wrongKey},
    {"made with another key",
     [](const fs::path& d) {
       fs::remove(d / "melliwax-sync.db");
       makeDatabase(d, kOtherKey);
     },
     Cause::wrongKey},
    {"read-only file", [](const fs::path& d) { fs::permissions(d / "melliwax-sync.db", fs::perms(0444)); },
     Cause::noPermission, true},
    {"read-only directory", [](const fs::path& d) { fs::permissions(d, fs::perms(0555)); },
     Cause::noPermission, true},
    {"read-only directory without a database",
     [](const fs::path& d) {
       fs::remove(d / "melliwax-sync.db");
       fs::permissions(d, fs::perms(0555));
     },
     Cause::noPermission, true},
    {"a folder in the file's place",
     [](const fs::path& d) {
       fs::remove(d / "melliwax-sync.db");
       fs::create_directory(d / "melliwax-sync.db");
     },
     Cause::fileIsFolder},
    {"a file in the directory's place", [](const fs::path& d) { writeFile(d / "blocker", "x"); },
     Cause::folderIsFile, false, [](const fs::path& d) { return d / "blocker"; }},
};

// Every file below `directory` by name, with its size and a hash of its bytes.
std::map<std::string, std::pair<std::size_t, std::size_t>> contentsOf(const fs::path& directory) {
  std::map<std::string, std::pair<std::size_t, std::size_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = readFile(entry.path());
    files[fs::relative(entry.path(), directory).string()] = {bytes.size(), std::hash<std::string>()(bytes)};
  }
  return files;
}

TEST(DamagedDatabase, IsRefusedWithItsCauseAndLeftAsItWas) {
  for (const Case& c : kCases) {
    TempDir temp;
    const fs::path profile = temp / "profile";
    makeDatabase(profile);
    c.damage(profile);
    const auto before = contentsOf(profile);
    const fs::path directory = c.supportDirectory ? c.supportDirectory(profile) : profile;

    TempAppDatabase start(directory);
    std::exception_ptr error;
    {
      std::optional<ScopedPermissionChecks> asAnyUser;
      if (c.checkedAsAnyUser) asAnyUser.emplace();
      try {
        start.database.database();
      } catch (...) {
        error = std::current_exception();
      }
    }
    fs::permissions(profile, fs::perms::owner_all, fs::perm_options::add);
    ASSERT_TRUE(error) << c.what << ": opened";
    const StartupFailure failure = classifyStartupFailure(error);
    EXPECT_EQ(failure.cause, c.cause) << c.what << ": " << failure.detail;
    EXPECT_FALSE(failure.path.empty()) << c.what;
    // SQLite may leave an empty log and its index beside a file it could only read; every file
    // that was there is as it was.
    const auto after = contentsOf(profile);
    for (const auto& [name, content] : before) {
      EXPECT_TRUE(after.contains(name) && after.at(name) == content) << c.what << ": " << name;
    }
  }
}

}  // namespace
}  // namespace melliwax
