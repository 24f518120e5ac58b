#pragma once

#include "l10n/app_localizations.h"

namespace melliwax::testing {

// Shows the interface in `language` until the end of the scope, then in English again.
class ScopedLanguage {
 public:
  explicit ScopedLanguage(AppLanguage language) { AppLocalizations::setActive(language); }
  ~ScopedLanguage() { AppLocalizations::setActive(AppLanguage::english); }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;
};

}  // namespace melliwax::testing
