#include "services/locale_store.h"

namespace melliwax {

LocaleStore& LocaleStore::instance() {
  static LocaleStore store(TimerSettingsStore::instance());
  return store;
}

LocaleStore::LocaleStore(TimerSettingsStore& settings) : settings_(settings) {}

LocaleStore::Choice LocaleStore::parse(const std::string* stored) {
  if (stored == nullptr) return std::nullopt;
  if (*stored == "zh") return AppLanguage::chinese;
  if (*stored == "en") return AppLanguage::english;
  return std::nullopt;
}

std::string_view LocaleStore::storedForm(Choice language) {
  if (!language) return "system";
  return AppLocalizations::codeOf(*language);
}

void LocaleStore::load() {
  const auto settings = settings_.load();
  const auto found = settings.find(timer_setting::kLocale);
  locale_.set(parse(found == settings.end() ? nullptr : &found->second));
}

void LocaleStore::setLocale(Choice language) {
  locale_.set(language);
  settings_.saveAll({{timer_setting::kLocale, std::string(storedForm(language))}});
}

AppLanguage effectiveLanguage(LocaleStore::Choice choice) {
  return choice ? *choice : AppLocalizations::systemLanguage();
}

}  // namespace melliwax
