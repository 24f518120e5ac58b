#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/timer_settings_store.h"
#include "utils/observable.h"

namespace melliwax {

enum class ThemeMode { light, dark, system };

// The appearance the user chose: light, dark or following the desktop. Kept in memory while
// the process runs and stored as `theme_mode`.
class ThemeStore {
 public:
  static ThemeStore& instance();

  explicit ThemeStore(TimerSettingsStore& settings);

  // Once at start-up: "light" and "dark" as written, anything else (absent included) system.
  void load();
  // Shows the mode at once, then stores it, also when it did not change.
  void setMode(ThemeMode mode);

  Observable<ThemeMode>& mode() { return mode_; }

  static ThemeMode parse(const std::optional<std::string>& stored);
  static std::string_view storedForm(ThemeMode mode);

 private:
  TimerSettingsStore& settings_;
  Observable<ThemeMode> mode_{ThemeMode::system};
};

}  // namespace melliwax
