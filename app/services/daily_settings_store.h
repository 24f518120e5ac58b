#pragma once

#include <optional>
#include <string>

#include "services/timer_settings_store.h"
#include "utils/observable.h"

namespace melliwax {

// The daily goal of completed focus sessions and the daily reminder's switch and time. Kept
// in memory while the process runs and stored as `daily_goal`, `daily_reminder_enabled` and
// `daily_reminder_minutes`.
class DailySettingsStore {
 public:
  static constexpr int kMinGoal = 1;
  static constexpr int kMaxGoal = 12;
  static constexpr int kDefaultGoal = 3;
  static constexpr int kMaxReminderMinutes = 1439;
  static constexpr int kDefaultReminderMinutes = 540;

  static DailySettingsStore& instance();

  explicit DailySettingsStore(TimerSettingsStore& settings);

  // Once at start-up; unparsable numbers take their defaults, then everything is clamped.
  void load();
  // Each setter clamps, and changes and stores only a value that differs from the current one.
  void setGoal(int goal);
  void setReminderEnabled(bool enabled);
  void setReminderMinutes(int minutes);

  Observable<int>& goal() { return goal_; }
  Observable<bool>& reminderEnabled() { return reminderEnabled_; }
  Observable<int>& reminderMinutes() { return reminderMinutes_; }

 private:
  TimerSettingsStore& settings_;
  Observable<int> goal_{kDefaultGoal};
  Observable<bool> reminderEnabled_{false};
  Observable<int> reminderMinutes_{kDefaultReminderMinutes};
};

}  // namespace melliwax
