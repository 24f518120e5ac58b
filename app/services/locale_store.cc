/*
 * Holds the language choice in an observable and mirrors it to the settings store. load parses the
 * stored text into the observable and setLocale writes it back, so parse and storedForm must stay
 * inverses of each other.
 */
#include "services/locale_store.h"

namespace melliwax {

LocaleStore& LocaleStore::instance() {
  static LocaleStore store(TimerSettingsStore::instance());
  return store;
}

LocaleStore::LocaleStore(TimerSettingsStore& settings) : settings_(settings) {}

LocaleStore::Choice LocaleStore::parse(const std::optional<std::string>& stored) {
  if (!stored) return std::nullopt;
  if (*stored == "zh") return AppLanguage::chinese;
  if (*stored == "en") return AppLanguage::english;
  // This also takes in "system", so a stored absence of choice reads back as none.
  return std::nullopt;
}

std::string_view LocaleStore::storedForm(Choice language) {
  if (!language) return "system";
  return AppLocalizations::codeOf(*language);
}

void LocaleStore::load() { locale_.set(parse(settings_.read().text(timer_setting::kLocale))); }

void LocaleStore::setLocale(Choice language) {
  locale_.set(language);
  settings_.saveAll({{timer_setting::kLocale, std::string(storedForm(language))}});
}

AppLanguage effectiveLanguage(LocaleStore::Choice choice) {
  return choice ? *choice : AppLocalizations::systemLanguage();
}

}  // namespace melliwax
