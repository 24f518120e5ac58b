/*
 * Builds a home directory in which the real program finds a used profile. The constructor runs the
 * program once, ends it, locates the data directory that run left behind, and then writes to the
 * database itself. Saving or clearing an interval goes through preferences.json instead: the whole
 * file is read, some keys change, and it is written back, so the program should not be running
 * meanwhile.
 */
#include "bench_profile.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <stdlib.h>
#include <thread>

#include "launched_program.h"
#include "services/app_database.h"
#include "services/id_generator.h"
#include "utils/app_config.h"

namespace melliwax::bench {

namespace fs = std::filesystem;

namespace {

constexpr char kDatabaseFile[] = "melliwax-sync.db";

// The directory's name is not assumed: the first entry under data that holds the database file
// wins.
fs::path findDataDirectory(const fs::path& home) {
  for (const auto& entry : fs::directory_iterator(home / "data")) {
    if (fs::exists(entry.path() / kDatabaseFile)) return entry.path();
  }
  throw std::runtime_error("the first start left no database under " + home.string());
}

}  // namespace

TemporaryHome::TemporaryHome() {
  // mkdtemp replaces the X characters in place, so it needs a writable buffer, which then holds
  // the real path.
  std::string pattern = (fs::temp_directory_path() / "melliwax-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary HOME");
  path_ = pattern;
}

TemporaryHome::~TemporaryHome() {
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

BenchProfile::BenchProfile(const fs::path& binary, int completedSessions) {
  {
    // The inner block ends this process, and its destructor waits for the exit, before the
    // database is opened below.
    LaunchedProgram first(binary, home());
    // Let the first start finish writing its database and preferences.
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  dataDirectory_ = findDataDirectory(home());
  AppDatabase database([this] { return dataDirectory_; }, AppConfig::databasePassphrase(), std::cerr);
  database.db().transaction([](AppTxn& txn) {
    // Removing the row first makes the insert work whether or not the first start already stored
    // one.
    txn.remove("timer_settings", "id = ?", {std::string("onboarding_completed")});
    txn.insert("timer_settings", {{"id", std::string("onboarding_completed")},
                                  {"key", std::string("onboarding_completed")},
                                  {"value", std::string("1")}});
  });
  if (completedSessions > 0) addHistory(completedSessions);
}

void BenchProfile::addHistory(int completedSessions) {
  // The sessions carry the device id as their user_id; at() throws if the first start saved none.
  const std::string owner = readPreferences().at("device_id").get<std::string>();
  AppDatabase database([this] { return dataDirectory_; }, AppConfig::databasePassphrase(), std::cerr);
  auto db = database.db();
  const auto garden = db.rawQuery("SELECT id FROM gardens WHERE is_default = 1 LIMIT 1");
  if (garden.empty()) throw std::runtime_error("the first start made no default garden");
  const std::string gardenId = std::get<std::string>(garden.front().at("id"));
  // Eight years of history up to yesterday, so today's figures start from nothing.
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  // The LL suffix keeps the arithmetic in 64 bits: eight years are 2920 * 86,400,000 =
  // 252,288,000,000 ms.
  const std::int64_t day = 24LL * 3600 * 1000;
  // The fixed seed and constant range width repeat the same spread of sessions in each run,
  // shifted with the current time.
  std::mt19937 random(11);
  std::uniform_int_distribution<std::int64_t> when(now - 8 * 365 * day, now - day);
  // One transaction holds all inserts, so a long history does not cost a commit per row.
  db.transaction([&](AppTxn& txn) {
    for (int i = 0; i < completedSessions; ++i) {
      const std::int64_t completedAt = when(random);
      txn.insert("focus_sessions", {{"id", newUuid()},
                                    {"user_id", owner},
                                    {"garden_id", gardenId},
                                    {"started_at", completedAt - 25 * 60000},
                                    {"completed_at", completedAt},
                                    {"duration_minutes", std::int64_t{25}},
                                    {"is_completed", std::int64_t{1}}});
    }
  });
}

nlohmann::json BenchProfile::readPreferences() const {
  std::ifstream file(dataDirectory_ / "preferences.json");
  return nlohmann::json::parse(file);
}

void BenchProfile::writePreferences(const nlohmann::json& values) const {
  // The temporary stream is flushed and closed at the end of this statement, before a start can
  // read the file.
  std::ofstream(dataDirectory_ / "preferences.json") << values.dump(2);
}

void BenchProfile::saveRunningInterval(bool whiteNoise) {
  auto values = readPreferences();
  values["active_focus_started_at"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count();
  values["active_focus_work_minutes"] = 60;
  values["active_focus_paused_seconds"] = 0;
  // A pause time left from before would contradict an interval that is running.
  values.erase("active_focus_paused_at");
  values["whiteNoiseEnabled"] = whiteNoise;
  values["whiteNoise"] = "Rain";
  writePreferences(values);
}

void BenchProfile::clearRunningInterval() {
  auto values = readPreferences();
  // Garden and flower ids go too, though saveRunningInterval does not set them; erasing an absent
  // key does nothing.
  for (const char* key :
       {"active_focus_started_at", "active_focus_work_minutes", "active_focus_paused_seconds",
        "active_focus_paused_at", "active_focus_garden_id", "active_focus_flower_id"}) {
    values.erase(key);
  }
  writePreferences(values);
}

}  // namespace melliwax::bench
