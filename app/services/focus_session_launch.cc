/*
 * Turns the stored timer settings into the inputs of a focus page and opens it. A new start adds
 * the chosen flower and garden; a resume lays the saved interval over the settings.
 */
#include "services/focus_session_launch.h"

namespace melliwax {

namespace {

void openFocusPage(FocusPageNavigator& navigator, const FocusSessionInputs& inputs,
                   std::function<void()> done) {
  // Without a shown navigator no page opens, so a non-empty callback runs at once instead of being
  // dropped.
  if (!navigator.isShown()) {
    if (done) done();
    return;
  }
  navigator.pushFocusPage(inputs, std::move(done));
}

}  // namespace

FocusSessionInputs focusSessionInputs(const StoredSettings& settings) {
  FocusSessionInputs inputs;
  inputs.workMinutes = settings.integer(timer_setting::kWorkMinutes, std::int64_t{25});
  inputs.shortBreakMinutes = settings.integer(timer_setting::kShortBreakMinutes, std::int64_t{5});
  inputs.longBreakMinutes = settings.integer(timer_setting::kLongBreakMinutes, std::int64_t{15});
  inputs.longBreakAfter = settings.integer(timer_setting::kLongBreakAfter, std::int64_t{4});
  inputs.autoBreak = settings.flag(timer_setting::kAutoBreak);
  return inputs;
}

void startFocusSession(FocusPageNavigator& navigator, const std::optional<std::string>& flowerId,
                       const std::optional<std::string>& gardenId, std::function<void()> done,
                       TimerSettingsStore& settings) {
  FocusSessionInputs inputs = focusSessionInputs(settings.read());
  inputs.flowerId = flowerId;
  inputs.gardenId = gardenId;
  openFocusPage(navigator, inputs, std::move(done));
}

void resumeFocusSession(FocusPageNavigator& navigator, const ActiveFocusSession& session,
                        std::function<void()> done, TimerSettingsStore& settings) {
  FocusSessionInputs inputs = focusSessionInputs(settings.read());
  // The saved length wins: an interval begun at 25 minutes stays at 25 after the setting becomes
  // 50, while the breaks follow the current settings.
  inputs.workMinutes = session.workMinutes;
  inputs.gardenId = session.gardenId;
  inputs.flowerId = session.flowerId;
  // The start time makes the engine continue: 25 minutes begun 600 s ago with 60 s paused leave
  // 1500 - 540 = 960 s.
  inputs.resumeStartedAt = session.startedAt;
  inputs.resumePausedSeconds = session.pausedSeconds;
  inputs.resumePausedAt = session.pausedAt;
  openFocusPage(navigator, inputs, std::move(done));
}

}  // namespace melliwax
