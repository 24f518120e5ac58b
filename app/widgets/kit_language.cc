/*
 * Passes the kit's language question to the app's localizations on each call, keeping no copy of
 * the answer.
 */
#include "widgets/kit_language.h"

#include "l10n/app_localizations.h"

namespace melliwax {

bool kitUsesChinese() { return AppLocalizations::isChinese(); }

}  // namespace melliwax
