/*
 * Keeps the daily values in observables in front of the timer settings storage. load() fills them
 * from a single read and writes nothing back. A setter clamps, compares, updates its observable
 * and then saves that one key, so the new value is in memory before it is stored.
 */
#include "services/daily_settings_store.h"

#include <algorithm>

namespace melliwax {

DailySettingsStore& DailySettingsStore::instance() {
  static DailySettingsStore store(TimerSettingsStore::instance());
  return store;
}

DailySettingsStore::DailySettingsStore(TimerSettingsStore& settings) : settings_(settings) {}

void DailySettingsStore::load() {
  const StoredSettings settings = settings_.read();
  goal_.set(settings.integer(timer_setting::kDailyGoal, kDefaultGoal, kMinGoal, kMaxGoal));
  reminderEnabled_.set(settings.flag(timer_setting::kDailyReminderEnabled));
  // Minutes after midnight, so 0 to 1439 covers the day; the default 540 is 09:00.
  reminderMinutes_.set(settings.integer(timer_setting::kDailyReminderMinutes, kDefaultReminderMinutes, 0,
                                        kMaxReminderMinutes));
}

void DailySettingsStore::setGoal(int goal) {
  // Clamping precedes the comparison: a goal of 20 becomes 12, and if 12 is already set nothing is
  // saved.
  goal = std::clamp(goal, kMinGoal, kMaxGoal);
  if (goal == goal_.value()) return;
  goal_.set(goal);
  settings_.saveAll({{timer_setting::kDailyGoal, std::to_string(goal)}});
}

void DailySettingsStore::setReminderEnabled(bool enabled) {
  if (enabled == reminderEnabled_.value()) return;
  reminderEnabled_.set(enabled);
  settings_.saveAll({{timer_setting::kDailyReminderEnabled, enabled ? "1" : "0"}});
}

void DailySettingsStore::setReminderMinutes(int minutes) {
  minutes = std::clamp(minutes, 0, kMaxReminderMinutes);
  if (minutes == reminderMinutes_.value()) return;
  reminderMinutes_.set(minutes);
  settings_.saveAll({{timer_setting::kDailyReminderMinutes, std::to_string(minutes)}});
}

}  // namespace melliwax
