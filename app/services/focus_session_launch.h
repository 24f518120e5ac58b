#pragma once

#include <functional>
#include <optional>
#include <string>

#include "services/active_focus_store.h"
#include "services/focus_session_engine.h"
#include "services/timer_settings_store.h"

namespace melliwax {

// What startFocusSession and resumeFocusSession need from the screen that calls them: open the
// focus page (which builds a FocusSessionEngine from the inputs); the screens implement this by
// pushing it.
class FocusPageNavigator {
 public:
  virtual ~FocusPageNavigator() = default;
  // Whether the calling screen is still shown.
  virtual bool isShown() const = 0;
  // Pushes the focus page over the calling screen as an ordinary full-screen page; `closed`
  // runs when that page is closed or replaced by the break page.
  virtual void pushFocusPage(const FocusSessionInputs& inputs, std::function<void()> closed) = 0;
};

// The inputs of a fresh interval from the stored settings: each number parsed as a decimal
// integer, its default when absent or unparsable, not clamped; auto break only for "1".
FocusSessionInputs focusSessionInputs(const StoredSettings& settings);

// Opens the focus page for a flower or a garden (either may be none) with the stored
// settings. `done` runs when the page is closed or replaced by the break page (or at once
// when the calling screen is gone), so the caller can reload its lists.
void startFocusSession(FocusPageNavigator& navigator, const std::optional<std::string>& flowerId,
                       const std::optional<std::string>& gardenId, std::function<void()> done = {},
                       TimerSettingsStore& settings = TimerSettingsStore::instance());

// The same for an interval saved before a restart: its length, garden, flower, start and
// pauses come from the saved session, the break settings from the stored settings.
void resumeFocusSession(FocusPageNavigator& navigator, const ActiveFocusSession& session,
                        std::function<void()> done = {},
                        TimerSettingsStore& settings = TimerSettingsStore::instance());

}  // namespace melliwax
