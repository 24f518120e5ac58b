#include "services/focus_session_launch.h"

#include "utils/stored_integer.h"

namespace melliwax {

namespace {

std::int64_t integerSetting(const std::map<std::string, std::string>& settings, const char* key,
                            std::int64_t fallback) {
  const auto found = settings.find(key);
  if (found == settings.end()) return fallback;
  return parseStoredInteger(found->second).value_or(fallback);
}

void openFocusPage(FocusPageNavigator& navigator, const FocusSessionInputs& inputs,
                   std::function<void()> done) {
  if (!navigator.isShown()) {
    if (done) done();
    return;
  }
  navigator.pushFocusPage(inputs, std::move(done));
}

}  // namespace

FocusSessionInputs focusSessionInputs(const std::map<std::string, std::string>& settings) {
  FocusSessionInputs inputs;
  inputs.workMinutes = integerSetting(settings, timer_setting::kWorkMinutes, 25);
  inputs.shortBreakMinutes = integerSetting(settings, timer_setting::kShortBreakMinutes, 5);
  inputs.longBreakMinutes = integerSetting(settings, timer_setting::kLongBreakMinutes, 15);
  inputs.longBreakAfter = integerSetting(settings, timer_setting::kLongBreakAfter, 4);
  const auto autoBreak = settings.find(timer_setting::kAutoBreak);
  inputs.autoBreak = autoBreak != settings.end() && autoBreak->second == "1";
  return inputs;
}

void startFocusSession(FocusPageNavigator& navigator, const std::optional<std::string>& flowerId,
                       const std::optional<std::string>& gardenId, std::function<void()> done,
                       TimerSettingsStore& settings) {
  FocusSessionInputs inputs = focusSessionInputs(settings.load());
  inputs.flowerId = flowerId;
  inputs.gardenId = gardenId;
  openFocusPage(navigator, inputs, std::move(done));
}

void resumeFocusSession(FocusPageNavigator& navigator, const ActiveFocusSession& session,
                        std::function<void()> done, TimerSettingsStore& settings) {
  FocusSessionInputs inputs = focusSessionInputs(settings.load());
  inputs.workMinutes = session.workMinutes;
  inputs.gardenId = session.gardenId;
  inputs.flowerId = session.flowerId;
  inputs.resumeStartedAt = session.startedAt;
  inputs.resumePausedSeconds = session.pausedSeconds;
  inputs.resumePausedAt = session.pausedAt;
  openFocusPage(navigator, inputs, std::move(done));
}

}  // namespace melliwax
