/*
 * Keeps the onboarding flag in an observable: load fills it from the settings store, and
 * markCompleted raises it and writes it back.
 */
#include "services/onboarding_store.h"

namespace melliwax {

OnboardingStore& OnboardingStore::instance() {
  static OnboardingStore store(TimerSettingsStore::instance());
  return store;
}

OnboardingStore::OnboardingStore(TimerSettingsStore& settings) : settings_(settings) {}

void OnboardingStore::load() { completed_.set(settings_.read().flag(timer_setting::kOnboardingCompleted)); }

void OnboardingStore::markCompleted() {
  // Before load has run, a flag already stored still counts as unset here.
  if (completed_.value()) return;
  completed_.set(true);
  settings_.saveAll({{timer_setting::kOnboardingCompleted, "1"}});
}

}  // namespace melliwax
