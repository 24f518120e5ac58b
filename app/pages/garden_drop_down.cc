/*
 * Maps gardens one to one to drop-down entries, with names in the language current at the call.
 */
#include "pages/garden_drop_down.h"

#include "l10n/app_localizations.h"

namespace melliwax {

std::vector<DropDownEntry> gardenDropDownEntries(const std::vector<Garden>& gardens) {
  const bool chinese = AppLocalizations::isChinese();
  std::vector<DropDownEntry> entries;
  for (const Garden& garden : gardens) {
    // A garden without an id yields an entry whose id is empty.
    entries.push_back({.id = garden.id.value_or(""),
                       .text = garden.displayName(chinese),
                       .icon = garden.icon.codepoint,
                       .color = garden.iconColor});
  }
  return entries;
}

}  // namespace melliwax
