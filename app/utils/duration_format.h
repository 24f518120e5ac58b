#pragma once

#include <string>

#include "l10n/app_localizations.h"

namespace melliwax {

// Minutes as a short duration text: "45 min", "2 hr", "1 hr 30 min" (Chinese "1 小时 30 分钟").
// Negative counts read as 0.
std::string formatDuration(AppLanguage language, int minutes);

}  // namespace melliwax
