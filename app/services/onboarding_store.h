#pragma once

#include "services/timer_settings_store.h"
#include "utils/observable.h"

namespace melliwax {

// Whether onboarding is done on this device, stored as `onboarding_completed` = "1". Read
// once at start-up; the onboarding gate follows the flag.
class OnboardingStore {
 public:
  static OnboardingStore& instance();

  explicit OnboardingStore(TimerSettingsStore& settings);

  void load();
  // Sets the flag (listeners are told at once), then stores it; nothing when already set.
  void markCompleted();

  Observable<bool>& completed() { return completed_; }

 private:
  TimerSettingsStore& settings_;
  Observable<bool> completed_{false};
};

}  // namespace melliwax
