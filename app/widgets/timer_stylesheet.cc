/*
 * Builds the CSS for the timer page, its settings sheet and the daily goal card, and puts it on
 * the screen. A fixed block of rules leans on the theme's named colours, and a second block is
 * generated for the light or dark palette with colours written out. timerStylesheet joins the two
 * and is handed over as a function, so the text can be built for either palette.
 */
#include "widgets/timer_stylesheet.h"

#include <mutex>

#include "theme/css_color.h"
#include "theme/screen_stylesheet.h"
#include "theme/theme_state.h"
#include "widgets/daily_goal_card.h"

namespace melliwax {

namespace {

// The same in both palettes, in terms of the theme's named colours.
constexpr const char* kRules = R"css(
.timer-page, .timer-page viewport { background-color: @surface; border: none; }
.timer-column { padding: 32px 24px 40px 24px; }

button.timer-label-pill {
  background-color: @surface_container_low;
  color: @on_surface;
  border: 1px solid alpha(@outline_variant, 0.8);
  border-radius: 999px;
  padding: 11px 16px 11px 18px;
  box-shadow: 0 2px 12px @shadow;
}
button.timer-label-pill:hover { background-color: @surface_container; border-color: @outline_variant; }
button.timer-label-pill:active { background-color: @surface_container_high; }
button.timer-label-pill label.timer-garden-label { color: @on_surface; }
.timer-pill-muted { color: @on_surface_variant; }
button.timer-label-pill label.timer-work-display {
  color: @on_surface;
  font-weight: 700;
  font-feature-settings: "tnum";
}

.daily-goal-card {
  padding: 16px 18px 16px 18px;
  border-radius: 22px;
}
.daily-goal-icon { color: @primary; }
.daily-goal-card label.daily-goal-count { color: @on_surface_variant; font-feature-settings: "tnum"; }
.daily-goal-card.reached label.daily-goal-title { color: @on_surface; }
.daily-goal-flame { color: @secondary; }
.daily-goal-card label.daily-goal-streak { color: @on_surface_variant; }

button.timer-start-button {
  border: none;
  border-radius: 999px;
  padding: 0 28px;
  font-size: 17px;
  font-weight: 700;
  letter-spacing: 0.2px;
  transition: box-shadow 150ms ease-out, background-image 150ms ease-out;
}
button.timer-start-button label { font-size: 17px; font-weight: 700; }

.timer-settings-sheet { padding: 0 4px 12px 4px; }
.timer-sheet-title { margin-top: 8px; margin-bottom: 10px; }
.timer-settings-sheet button.timer-garden-drop-down { margin-bottom: 4px; }
button.timer-restore-button { color: @primary; padding: 8px; }
button.timer-restore-button:hover { background-color: alpha(@primary, 0.10); color: @primary; }
.timer-setting-row { margin-top: 18px; }
.timer-setting-row label.timer-setting-value { color: @primary; font-feature-settings: "tnum"; }
)css";

// Builds the rules whose colours are not theme names. The hover and active selectors stand in the
// first button rule too, so the gradient and text colour hold in those states. The later hover and
// active rules have the same specificity and win by coming after it, replacing just the shadow.
std::string paletteRules(bool dark) {
  // The reached colour comes from the card class, so both use one value. Its selector names three
  // classes, which outranks the plain .daily-goal-icon rule in kRules wherever the two stand.
  const std::uint32_t reached = DailyGoalCard::reachedColor(dark);
  // A honey-gold button: lighter at the top, with a warm glow below it.
  const std::string top = cssColor(dark ? 0xFFF8D43F : 0xFFFFDB4D);
  // Used twice: as the flat background colour and as the lower end of the gradient.
  const std::string bottom = cssColor(dark ? 0xFFE8B400 : 0xFFF2B600);
  const std::string glow = cssColor(dark ? 0x73000000 : 0x59C99400);
  const std::string ink = cssColor(0xFF3D2F00);
  return ".daily-goal-card.reached .daily-goal-icon { color: " + cssColor(reached) +
         "; }\n"
         "button.timer-start-button, button.timer-start-button:hover, button.timer-start-button:active {"
         " background-color: " +
         bottom + "; background-image: linear-gradient(to bottom, " + top + ", " + bottom +
         "); color: " + ink + "; box-shadow: 0 6px 16px " + glow + ", inset 0 1px 0 " + cssColor(0x80FFFFFF) +
         "; }\n"
         "button.timer-start-button:hover { box-shadow: 0 8px 20px " +
         glow + ", inset 0 1px 0 " + cssColor(0x80FFFFFF) +
         "; }\n"
         "button.timer-start-button:active { box-shadow: 0 3px 10px " +
         glow + "; }\nbutton.timer-start-button label { color: " + ink + "; }\n";
}

}  // namespace

std::string timerStylesheet(bool dark) { return kRules + paletteRules(dark); }

// May be called by each page that needs the rules: the flag lets one call through, and callers on
// other threads wait until it is done. If the installation throws, the flag stays unset and the
// next call tries again.
void installTimerStylesheet() {
  static std::once_flag once;
  std::call_once(once, [] { installScreenStylesheet(timerStylesheet); });
}

}  // namespace melliwax
