#include "services/daily_settings_store.h"

#include <algorithm>

#include "utils/stored_integer.h"

namespace melliwax {

namespace {

std::optional<std::string> stored(const std::map<std::string, std::string>& settings, const char* key) {
  const auto found = settings.find(key);
  if (found == settings.end()) return std::nullopt;
  return found->second;
}

int parseClamped(const std::optional<std::string>& text, int fallback, int low, int high) {
  const std::optional<long long> value = text ? parseStoredInteger(*text) : std::nullopt;
  return static_cast<int>(std::clamp<long long>(value.value_or(fallback), low, high));
}

}  // namespace

DailySettingsStore& DailySettingsStore::instance() {
  static DailySettingsStore store(TimerSettingsStore::instance());
  return store;
}

DailySettingsStore::DailySettingsStore(TimerSettingsStore& settings) : settings_(settings) {}

int DailySettingsStore::parseGoal(const std::optional<std::string>& text) {
  return parseClamped(text, kDefaultGoal, kMinGoal, kMaxGoal);
}

int DailySettingsStore::parseReminderMinutes(const std::optional<std::string>& text) {
  return parseClamped(text, kDefaultReminderMinutes, 0, kMaxReminderMinutes);
}

void DailySettingsStore::load() {
  const auto settings = settings_.load();
  goal_.set(parseGoal(stored(settings, timer_setting::kDailyGoal)));
  reminderEnabled_.set(stored(settings, timer_setting::kDailyReminderEnabled).value_or("0") == "1");
  reminderMinutes_.set(parseReminderMinutes(stored(settings, timer_setting::kDailyReminderMinutes)));
}

void DailySettingsStore::setGoal(int goal) {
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
