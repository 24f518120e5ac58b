#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "l10n/app_localizations.h"
#include "services/timer_settings_store.h"
#include "utils/observable.h"

namespace melliwax {

// The interface language the user chose, or none to follow the system language. Kept in
// memory while the process runs and stored as `locale`.
class LocaleStore {
 public:
  using Choice = std::optional<AppLanguage>;

  static LocaleStore& instance();

  explicit LocaleStore(TimerSettingsStore& settings);

  // Once at start-up: "zh" Chinese, "en" English, anything else (absent included) none.
  void load();
  // Shows the choice at once, then stores "zh", "en" or "system" for none.
  void setLocale(Choice language);

  Observable<Choice>& locale() { return locale_; }

  static Choice parse(const std::optional<std::string>& stored);
  static std::string_view storedForm(Choice language);

 private:
  TimerSettingsStore& settings_;
  Observable<Choice> locale_;
};

// The language in effect: the stored choice, or the environment's when none is stored.
AppLanguage effectiveLanguage(LocaleStore::Choice choice);

}  // namespace melliwax
