#include "services/preferences_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>

#include "utils/app_paths.h"

namespace melliwax {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void writeAll(int fd, const std::string& text, const fs::path& path) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno("cannot write " + path.string());
    }
    written += static_cast<std::size_t>(n);
  }
}

// So that a rename survives a power loss, the directory entry is flushed as well.
void syncDirectory(const fs::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

PreferencesStore& PreferencesStore::instance() {
  static PreferencesStore store(applicationSupportDirectory() / "preferences.json", appFileLogger());
  return store;
}

PreferencesStore::PreferencesStore(fs::path file, AppFileLogger& logger)
    : file_(std::move(file)), logger_(logger) {
  load();
}

void PreferencesStore::load() {
  std::error_code error;
  if (!fs::exists(file_, error)) return;
  std::ifstream input(file_, std::ios::binary);
  std::ostringstream text;
  text << input.rdbuf();
  if (!input.good() && !input.eof()) {
    setAsideUnreadable("cannot be read");
    return;
  }
  auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    setAsideUnreadable("is not a JSON object");
    return;
  }
  values_ = std::move(parsed);
}

void PreferencesStore::setAsideUnreadable(const std::string& reason) {
  const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  fs::path aside = file_;
  aside += ".corrupt-" + std::to_string(stamp);
  std::error_code error;
  fs::rename(file_, aside, error);
  logger_.warning(
      "Preferences file " + file_.string() + " " + reason + "; " +
      (error ? "could not move it aside (" + error.message() + ")" : "kept as " + aside.string()) +
      "; continuing with empty preferences (a new device id will be made)");
  values_ = nlohmann::json::object();
}

std::optional<std::string> PreferencesStore::stringIn(const nlohmann::json& values, std::string_view key) {
  const auto found = values.find(key);
  if (found == values.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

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
  return stringIn(values_, key);
}

std::optional<std::int64_t> PreferencesStore::getInt(std::string_view key) const {
  return intIn(values_, key);
}

std::optional<bool> PreferencesStore::getBool(std::string_view key) const { return boolIn(values_, key); }

bool PreferencesStore::containsKey(std::string_view key) const { return values_.contains(key); }

void PreferencesStore::setString(std::string_view key, std::string value) {
  change([&](Changes& changes) { changes.setString(key, std::move(value)); });
}

void PreferencesStore::setInt(std::string_view key, std::int64_t value) {
  change([&](Changes& changes) { changes.setInt(key, value); });
}

void PreferencesStore::setBool(std::string_view key, bool value) {
  change([&](Changes& changes) { changes.setBool(key, value); });
}

void PreferencesStore::remove(std::string_view key) {
  change([&](Changes& changes) { changes.remove(key); });
}

void PreferencesStore::change(const std::function<void(Changes&)>& edit) {
  Changes changes(values_);
  edit(changes);
  if (changes.values_ == values_) return;
  std::swap(values_, changes.values_);
  try {
    save();
  } catch (...) {
    std::swap(values_, changes.values_);
    throw;
  }
}

void PreferencesStore::save() const {
  fs::create_directories(file_.parent_path());
  // Invalid UTF-8 in a value is replaced rather than making the whole file unwritable.
  const std::string text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string temporary = file_.string() + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throwErrno("cannot create a temporary file beside " + file_.string());
  try {
    writeAll(fd, text, temporary);
    if (::fsync(fd) != 0) throwErrno("cannot flush " + temporary);
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    const int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    throwErrno("cannot close " + temporary);
  }
  if (::rename(temporary.c_str(), file_.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    throwErrno("cannot replace " + file_.string());
  }
  syncDirectory(file_.parent_path());
}

}  // namespace melliwax
