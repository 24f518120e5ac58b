/*
 * Holds the chosen appearance as an observable and translates it to and from the text kept by
 * TimerSettingsStore. load fills it from the stored row and setMode writes it back.
 */
#include "services/theme_store.h"

namespace melliwax {

ThemeStore& ThemeStore::instance() {
  static ThemeStore store(TimerSettingsStore::instance());
  return store;
}

ThemeStore::ThemeStore(TimerSettingsStore& settings) : settings_(settings) {}

// Unknown text falls back to system, so storedForm and parse round-trip for all three modes.
ThemeMode ThemeStore::parse(const std::optional<std::string>& stored) {
  if (!stored) return ThemeMode::system;
  if (*stored == "light") return ThemeMode::light;
  if (*stored == "dark") return ThemeMode::dark;
  return ThemeMode::system;
}

std::string_view ThemeStore::storedForm(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light:
      return "light";
    case ThemeMode::dark:
      return "dark";
    case ThemeMode::system:
      break;
  }
  return "system";
}

void ThemeStore::load() { mode_.set(parse(settings_.read().text(timer_setting::kThemeMode))); }

void ThemeStore::setMode(ThemeMode mode) {
  mode_.set(mode);
  settings_.saveAll({{timer_setting::kThemeMode, std::string(storedForm(mode))}});
}

}  // namespace melliwax
