#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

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
// of the application-support directory, rewritten atomically on every change. A corrupt or
// unreadable file is set aside under a new name with a warning, and the store starts empty.
class PreferencesStore {
 public:
  // The shared instance: "preferences.json" in the application-support directory.
  static PreferencesStore& instance();

  PreferencesStore(std::filesystem::path file, AppFileLogger& logger);

  // A value of the asked type, or none when the key is absent or holds another type.
  std::optional<std::string> getString(std::string_view key) const;
  std::optional<std::int64_t> getInt(std::string_view key) const;
  std::optional<bool> getBool(std::string_view key) const;
  bool containsKey(std::string_view key) const;

  // Changes made together by `change`. The getters read the values the changes start from
  // (with the changes made so far applied), so a read-modify-write happens in one change.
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

  // Each change is on disk when the call returns; a failed write throws std::system_error
  // and leaves the file (and the values) as they were. Nothing is written when nothing changed.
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

  void load();
  void setAsideUnreadable(const std::string& reason);
  void save() const;

  std::filesystem::path file_;
  AppFileLogger& logger_;
  nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace melliwax
