#include "services/onboarding_store.h"

namespace melliwax {

OnboardingStore& OnboardingStore::instance() {
  static OnboardingStore store(TimerSettingsStore::instance());
  return store;
}

OnboardingStore::OnboardingStore(TimerSettingsStore& settings) : settings_(settings) {}

void OnboardingStore::load() {
  const auto settings = settings_.load();
  const auto found = settings.find(timer_setting::kOnboardingCompleted);
  completed_.set(found != settings.end() && found->second == "1");
}

void OnboardingStore::markCompleted() {
  if (completed_.value()) return;
  completed_.set(true);
  settings_.saveAll({{timer_setting::kOnboardingCompleted, "1"}});
}

}  // namespace melliwax
