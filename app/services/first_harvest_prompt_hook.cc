/*
 * Decides whether the first-harvest prompt is due and holds the installed callback that shows it.
 */
#include "services/first_harvest_prompt_hook.h"

#include <utility>

#include "services/preferences_store.h"
#include "services/stats_repository.h"

namespace melliwax {

namespace {

std::function<void()>& presenter() {
  static std::function<void()> installed;
  return installed;
}

}  // namespace

bool takeFirstHarvestPromptTurn(bool signedIn, PreferencesStore& preferences, StatsRepository& stats) {
  if (signedIn) return false;
  if (preferences.getBool(preference::kFirstHarvestPromptShown).value_or(false)) return false;
  // With 0 or 2 drops the flag stays unset, so a later call can still find the prompt due.
  if (stats.totalHoneyDrops() != 1) return false;
  preferences.setBool(preference::kFirstHarvestPromptShown, true);
  return true;
}

void maybeShowFirstHarvestPrompt() {
  if (presenter()) presenter()();
}

void setFirstHarvestPromptPresenter(std::function<void()> presenter) {
  // Qualified because the parameter hides the function of the same name.
  melliwax::presenter() = std::move(presenter);
}

}  // namespace melliwax
