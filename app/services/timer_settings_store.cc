/*
 * Reads and writes the settings table directly, keeping no copy between calls. Writes, defaults
 * included, go through saveAll, which raises the revision.
 */
#include "services/timer_settings_store.h"

#include "models/record_values.h"

namespace melliwax {

namespace {

constexpr char kTable[] = "timer_settings";

}  // namespace

TimerSettingsStore& TimerSettingsStore::instance() {
  static TimerSettingsStore store(AppDatabase::instance());
  return store;
}

TimerSettingsStore::TimerSettingsStore(AppDatabase& database) : database_(database) {}

std::map<std::string, std::string> TimerSettingsStore::load() {
  std::map<std::string, std::string> settings;
  for (const auto& row : database_.db().query(kTable)) {
    settings[requiredText(row, "key")] = requiredText(row, "value");
  }
  return settings;
}

void TimerSettingsStore::saveAll(const Entries& entries) {
  database_.db().transaction([&entries](AppTxn& txn) {
    for (const auto& [key, value] : entries) {
      // Removing first lets the insert work whether or not the key had a row. The key doubles as
      // id, and when a key occurs twice in the entries the later value wins.
      txn.remove(kTable, "id = ?", {key});
      txn.insert(kTable, {{"id", key}, {"key", key}, {"value", value}});
    }
  });
  // After the transaction, so readers that reload on this see the new rows.
  revision_.bump();
}

void TimerSettingsStore::ensureDefaults() {
  using namespace timer_setting;
  static const Entries defaults{{kWorkMinutes, "25"},   {kShortBreakMinutes, "5"}, {kLongBreakMinutes, "15"},
                                {kLongBreakAfter, "4"}, {kThemeMode, "system"},    {kLocale, "system"},
                                {kAutoBreak, "0"}};
  const auto stored = load();
  Entries missing;
  for (const auto& entry : defaults) {
    if (!stored.contains(entry.first)) missing.push_back(entry);
  }
  // Skipping an empty save avoids raising the revision for nothing.
  if (!missing.empty()) saveAll(missing);
}

}  // namespace melliwax
