#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "services/app_database.h"
#include "services/stored_settings.h"
#include "utils/observable.h"

namespace melliwax {

// Keys of the settings table `timer_settings` (values are texts; numbers are decimal).
namespace timer_setting {
inline constexpr char kWorkMinutes[] = "work_minutes";
inline constexpr char kShortBreakMinutes[] = "short_break_minutes";
inline constexpr char kLongBreakMinutes[] = "long_break_minutes";
inline constexpr char kLongBreakAfter[] = "long_break_after";
inline constexpr char kAutoBreak[] = "auto_break";
inline constexpr char kThemeMode[] = "theme_mode";
inline constexpr char kLocale[] = "locale";
inline constexpr char kDailyGoal[] = "daily_goal";
inline constexpr char kDailyReminderEnabled[] = "daily_reminder_enabled";
inline constexpr char kDailyReminderMinutes[] = "daily_reminder_minutes";
inline constexpr char kOnboardingCompleted[] = "onboarding_completed";
inline constexpr char kActiveGardenId[] = "active_garden_id";
}  // namespace timer_setting

// The device's settings in the local-only table `timer_settings`: text values by key. Holds
// no copy; every reader loads the current rows.
class TimerSettingsStore {
 public:
  using Entries = std::vector<std::pair<std::string, std::string>>;

  static TimerSettingsStore& instance();

  explicit TimerSettingsStore(AppDatabase& database);

  // Every stored key and value. Throws when a row's key or value is not text.
  std::map<std::string, std::string> load();
  // The same rows, for reading values as numbers and switches.
  StoredSettings read() { return StoredSettings(load()); }
  // Writes the entries in order in one transaction (each key replaces its row), then raises
  // the revision.
  void saveAll(const Entries& entries);
  // Writes the defaults of the keys that have no row; a stored value is never overwritten.
  void ensureDefaults();

  // Raised after every saveAll (and by the sync service on changes of the table).
  Revision& revision() { return revision_; }

 private:
  AppDatabase& database_;
  Revision revision_;
};

}  // namespace melliwax
