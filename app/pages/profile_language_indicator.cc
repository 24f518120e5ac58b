/*
 * Keeps a label in step with the stored language choice, setting its text at once and again on
 * either of two signals.
 */
#include "pages/profile_language_indicator.h"

namespace melliwax {

ProfileLanguageIndicator::ProfileLanguageIndicator(LocaleStore& locale) {
  get_style_context()->add_class("profile-indicator");
  get_style_context()->add_class("body-medium");
  connections_ += locale.locale().signalChanged().connect(
      [this](const LocaleStore::Choice& choice) { set_text(label(choice)); });
  // Needed as well because the wording for "System" is translated and changes with the interface
  // language.
  connections_ += AppLocalizations::signalChanged().connect(
      [this, &locale] { set_text(label(locale.locale().value())); });
  set_text(label(locale.locale().value()));
}

std::string ProfileLanguageIndicator::label(LocaleStore::Choice choice) {
  if (choice == AppLanguage::chinese) return "中文";
  if (choice == AppLanguage::english) return "English";
  return tr("System", "自动");
}

}  // namespace melliwax
