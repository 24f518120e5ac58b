/*
 * Serves typed preferences from a JSON object in memory, paired with the identity of the file
 * version it last dealt with. A read compares that identity with the one on disk and loads the
 * file again when they differ. A change takes the lock, reads the values on disk, edits a copy,
 * writes the whole file and only then adopts the copy in memory. Code that reads, writes or moves
 * the file must update seen_ too, or later reads would miss a change or repeat work.
 */
#include "services/preferences_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "utils/app_paths.h"

namespace melliwax {

namespace fs = std::filesystem;
using preferences_file::Contents;

// Built on the first call; when the constructor throws, the static stays unset and the next call
// tries again.
PreferencesStore& PreferencesStore::instance() {
  static PreferencesStore store(applicationSupportDirectory() / "preferences.json", appFileLogger());
  return store;
}

// lockFile_ is derived from file_, so file_ must stay declared before it; preferences.json gives
// preferences.json.lock.
PreferencesStore::PreferencesStore(fs::path file, AppFileLogger& logger)
    : file_(std::move(file)), lockFile_(file_.string() + ".lock"), logger_(logger) {
  load();
}

void PreferencesStore::load() {
  // With no folder there is nothing to read or lock: the values stay empty, and the first change
  // creates the folder. Other stat errors go on to the lock and the read.
  struct stat folder {};
  if (::stat(file_.parent_path().c_str(), &folder) != 0 && (errno == ENOENT || errno == ENOTDIR)) return;
  // Without the lock a damaged file could be set aside twice by two starts, the second time
  // taking the good file the first one wrote.
  const auto lock = preferences_file::Lock::acquireIfWritable(lockFile_);
  if (lock) {
    if (const int removed = preferences_file::removeStaleTemporaries(file_)) {
      logger_.info("Removed " + std::to_string(removed) + " unfinished preference writes beside " +
                   file_.string());
    }
  }
  Contents contents = readFile();
  // Recorded for a damaged file as well, so when it has to stay in place, refresh leaves it alone
  // until it is replaced.
  seen_ = contents.identity;
  values_ = std::move(contents.values);
  if (contents.state != Contents::State::damaged) return;

  const std::string continuing =
      values_.empty() ? "continuing with empty preferences" : "continuing with the other values it holds";
  if (!lock) {
    logger_.warning("Preferences file " + file_.string() + " " + contents.damage +
                    "; its folder cannot be written, so it stays as it is; " + continuing);
    return;
  }
  try {
    setAsideDamaged(contents, continuing);
  } catch (const std::system_error& error) {
    logger_.warning("Preferences file " + file_.string() + " " + contents.damage +
                        "; could not move it aside, so it stays as it is; " + continuing,
                    error.what());
    return;
  }
  // What could still be used is written back at once, so the next change (which starts from
  // the file) keeps it.
  if (!values_.empty()) write(values_);
}

// A file holding {"device_id": 7, "alertEnabled": true} comes back as damaged with
// {"alertEnabled": true} as its usable values; a missing id is no damage.
Contents PreferencesStore::readFile() const {
  Contents contents = preferences_file::read(file_);
  if (contents.state == Contents::State::good) {
    // A device id of another type would be replaced by a new one: the file is kept aside as
    // it is, and the id found again elsewhere.
    const auto id = contents.values.find(preference::kDeviceId);
    if (id != contents.values.end() && !id->is_string()) {
      contents.state = Contents::State::damaged;
      contents.damage = "holds a device id that is not text";
      contents.values.erase(preference::kDeviceId);
    }
  }
  return contents;
}

void PreferencesStore::setAsideDamaged(const Contents& contents, const std::string& continuing) {
  // Comes first because it can throw: seen_ then still names the damaged file, which has not
  // moved.
  const fs::path aside = preferences_file::setAside(file_);
  // Nothing is at the path now and an empty seen_ matches that, so refresh keeps values_ instead
  // of loading an absent file over them.
  seen_.reset();
  logger_.warning("Preferences file " + file_.string() + " " + contents.damage + "; kept as " +
                  aside.string() + "; " + continuing);
}

void PreferencesStore::write(const nlohmann::json& values) {
  // Invalid UTF-8 in a value is replaced rather than making the whole file unwritable.
  preferences_file::replace(file_, values.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
  // Taken while the caller still holds the lock, so it names the file just written and the next
  // getter does not read it back.
  seen_ = preferences_file::identityOf(file_);
}

// Runs without the lock: replacement is by rename, so a reader meets either the old file or the
// new one whole.
void PreferencesStore::refresh() const {
  const auto now = preferences_file::identityOf(file_);
  if (now == seen_) return;
  try {
    Contents contents = readFile();
    // The identity comes from the read itself, not from `now`, because the file may be replaced
    // between the two. Set before the damage check, it also limits the warning to once per file
    // version.
    seen_ = contents.identity;
    if (contents.state == Contents::State::damaged) {
      logger_.warning("Preferences file " + file_.string() + " " + contents.damage +
                      "; keeping the values read before");
      return;
    }
    values_ = std::move(contents.values);
  } catch (const std::system_error& error) {
    // Remembering the failed version stops each getter from retrying and warning until the
    // identity changes.
    seen_ = now;
    logger_.warning("Preferences file " + file_.string() + " cannot be read; keeping the values read before",
                    error.what());
  }
}

std::optional<std::string> PreferencesStore::stringIn(const nlohmann::json& values, std::string_view key) {
  const auto found = values.find(key);
  if (found == values.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// A number stored as 25 is returned, while 25.0 is a floating-point value in the JSON library and
// gives none.
std::optional<std::int64_t> PreferencesStore::intIn(const nlohmann::json& values, std::string_view key) {
  const auto found = values.find(key);
  if (found == values.end() || !found->is_number_integer()) return std::nullopt;
  return found->get<std::int64_t>();
}

std::optional<bool> PreferencesStore::boolIn(const nlohmann::json& values, std::string_view key) {
  const auto found = values.find(key);
  if (found == values.end() || !found->is_boolean()) return std::nullopt;
  return found->get<bool>();
}

std::optional<std::string> PreferencesStore::getString(std::string_view key) const {
  refresh();
  return stringIn(values_, key);
}

std::optional<std::int64_t> PreferencesStore::getInt(std::string_view key) const {
  refresh();
  return intIn(values_, key);
}

std::optional<bool> PreferencesStore::getBool(std::string_view key) const {
  refresh();
  return boolIn(values_, key);
}

// True for a key of whatever type, so it can be true where a typed getter returns none.
bool PreferencesStore::containsKey(std::string_view key) const {
  refresh();
  return values_.contains(key);
}

void PreferencesStore::setString(std::string_view key, std::string value) {
  change([&](Changes& changes) { changes.setString(key, std::move(value)); });
}

void PreferencesStore::setInt(std::string_view key, std::int64_t value) {
  change([&](Changes& changes) { changes.setInt(key, value); });
}

void PreferencesStore::setBool(std::string_view key, bool value) {
  change([&](Changes& changes) { changes.setBool(key, value); });
}

// Removing an absent key leaves the values equal, so change writes nothing.
void PreferencesStore::remove(std::string_view key) {
  change([&](Changes& changes) { changes.remove(key); });
}

void PreferencesStore::change(const std::function<void(Changes&)>& edit) {
  // The lock file lives in this folder, so the folder must exist before the lock is taken.
  fs::create_directories(file_.parent_path());
  const auto lock = preferences_file::Lock::acquire(lockFile_);
  Contents contents = readFile();
  const bool damaged = contents.state == Contents::State::damaged;
  if (damaged) {
    // Damaged since it was last read: kept aside, and replaced by the values read before.
    setAsideDamaged(contents, "writing the values read before");
  } else {
    values_ = std::move(contents.values);
    seen_ = contents.identity;
  }
  // Edits a copy, so an edit or write that throws leaves values_ as they were.
  Changes changes(values_);
  edit(changes);
  // After damage the file has been moved away, so the values are written even when the edit
  // altered nothing.
  if (!damaged && changes.values_ == values_) return;
  write(changes.values_);
  values_ = std::move(changes.values_);
}

}  // namespace melliwax
