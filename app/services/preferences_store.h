#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "services/preferences_file.h"
#include "utils/app_file_log.h"

namespace melliwax {

// Keys of the device-local preferences.
namespace preference {
inline constexpr char kDeviceId[] = "device_id";
inline constexpr char kLegacyUserId[] = "user_id";  // read only: the id of earlier versions
inline constexpr char kDataSyncEnabled[] = "data_sync_enabled";
inline constexpr char kSyncRequeueVersion[] = "sync_requeue_version";
inline constexpr char kActiveFocusStartedAt[] = "active_focus_started_at";
inline constexpr char kActiveFocusWorkMinutes[] = "active_focus_work_minutes";
inline constexpr char kActiveFocusPausedSeconds[] = "active_focus_paused_seconds";
inline constexpr char kActiveFocusPausedAt[] = "active_focus_paused_at";
inline constexpr char kActiveFocusGardenId[] = "active_focus_garden_id";
inline constexpr char kActiveFocusFlowerId[] = "active_focus_flower_id";
inline constexpr char kFocusCount[] = "focusCount";
inline constexpr char kAlertEnabled[] = "alertEnabled";
inline constexpr char kAlertSound[] = "alertSound";
inline constexpr char kWhiteNoiseEnabled[] = "whiteNoiseEnabled";
inline constexpr char kWhiteNoise[] = "whiteNoise";
inline constexpr char kFirstHarvestPromptShown[] = "first_harvest_prompt_shown";
}  // namespace preference

// The device-local preferences: typed values (text, integer, boolean) by key in one JSON file
// of the application-support directory, rewritten atomically on every change. Several
// processes may share the file: every change is made under a lock on the values then on disk,
// and reads see the other processes' changes. A damaged file (not a JSON object, too large or
// too deep, a device id that is not text) is set aside unchanged under a new name with a
// warning; a file that cannot be read for another reason stops the store with an error.
class PreferencesStore {
 public:
  // The shared instance: "preferences.json" in the application-support directory.
  static PreferencesStore& instance();

  // Throws std::system_error (naming the file, with the cause's errno) when the file is there
  // but cannot be read for another reason than damage; nothing is then changed on disk.
  PreferencesStore(std::filesystem::path file, AppFileLogger& logger);

  // A value of the asked type, or none when the key is absent or holds another type. Reads
  // serve the values last read, read again when the file was replaced since.
  std::optional<std::string> getString(std::string_view key) const;
  std::optional<std::int64_t> getInt(std::string_view key) const;
  std::optional<bool> getBool(std::string_view key) const;
  bool containsKey(std::string_view key) const;

  // Changes made together by `change`. The getters read the values the changes start from:
  // those on disk when the change began, read under the lock (with the changes made so far
  // applied), so a read-modify-write happens in one change even across processes.
  class Changes {
   public:
    std::optional<std::string> getString(std::string_view key) const { return stringIn(values_, key); }
    std::optional<std::int64_t> getInt(std::string_view key) const { return intIn(values_, key); }
    std::optional<bool> getBool(std::string_view key) const { return boolIn(values_, key); }
    bool containsKey(std::string_view key) const { return values_.contains(key); }

    void setString(std::string_view key, std::string value) { values_[std::string(key)] = std::move(value); }
    void setInt(std::string_view key, std::int64_t value) { values_[std::string(key)] = value; }
    void setBool(std::string_view key, bool value) { values_[std::string(key)] = value; }
    void remove(std::string_view key) { values_.erase(std::string(key)); }

   private:
    friend class PreferencesStore;
    explicit Changes(nlohmann::json values) : values_(std::move(values)) {}
    nlohmann::json values_;
  };

  // Each change is on disk when the call returns, made to the values on disk at that moment
  // (so a key another process wrote meanwhile stays). A failed read or write throws
  // std::system_error and leaves the file as it was. Nothing is written when nothing changed.
  void setString(std::string_view key, std::string value);
  void setInt(std::string_view key, std::int64_t value);
  void setBool(std::string_view key, bool value);
  void remove(std::string_view key);
  // Several changes in one write: all of them are kept, or none.
  void change(const std::function<void(Changes&)>& edit);

  const std::filesystem::path& file() const { return file_; }

 private:
  static std::optional<std::string> stringIn(const nlohmann::json& values, std::string_view key);
  static std::optional<std::int64_t> intIn(const nlohmann::json& values, std::string_view key);
  static std::optional<bool> boolIn(const nlohmann::json& values, std::string_view key);

  // The file's contents with the damage this store recognises beyond the file's own checks.
  preferences_file::Contents readFile() const;
  // Under the lock: moves a damaged file aside with a warning. Throws std::system_error when
  // it cannot.
  void setAsideDamaged(const preferences_file::Contents& contents, const std::string& continuing);
  void write(const nlohmann::json& values);
  // Takes the file's values again when another process replaced it.
  void refresh() const;
  void load();

  std::filesystem::path file_;
  std::filesystem::path lockFile_;
  AppFileLogger& logger_;
  // The values last read or written, and the identity of the file they came from.
  mutable nlohmann::json values_ = nlohmann::json::object();
  mutable std::optional<preferences_file::Identity> seen_;
};

}  // namespace melliwax
