/*
 * Joins fixed CSS rules with the app's font family and colours from the focus palette into one
 * string, and registers a generator for that string with the screen-wide stylesheet installer.
 * Each value is spliced in by closing the raw literal, appending and reopening it, so the pieces
 * must form valid CSS once joined.
 */
#include "widgets/focus_stylesheet.h"

#include <mutex>

#include "theme/app_typography.h"
#include "theme/css_color.h"
#include "theme/screen_stylesheet.h"
#include "widgets/focus_palette.h"

namespace melliwax {

// Selector weight matters here: `.focus-view label` outranks a lone `.focus-pause-line`, so the
// pause line's colour is repeated under the longer `.focus-view label.focus-pause-line`. Without
// that rule the line would turn near-white.
std::string focusStylesheet() {
  const std::string family = AppTypography::cssFontFamily();
  const std::string white = cssColor(FocusPalette::nearWhite);
  return R"css(
.focus-view label, .break-view label { color: )css" +
         white + R"css(; }
.focus-time {
  font-family: )css" +
         family + R"css(;
  font-size: 96px;
  font-weight: 900;
  color: )css" +
         white + R"css(;
}
.focus-time.dimmed { opacity: 0.45; }
.focus-pause-line {
  font-size: 12px;
  font-weight: 500;
  color: alpha(#ffffff, 0.45);
}
.focus-view label.focus-pause-line { color: alpha(#ffffff, 0.45); }
button.focus-glass-bar, button.focus-glass-bar:hover, button.focus-glass-bar:active {
  background: none;
  border: none;
  box-shadow: none;
  border-radius: 28px;
  padding: 0 20px;
  outline-style: none;
}
.focus-bar-label {
  font-size: 15px;
  font-weight: 600;
}
.focus-view button.focus-glass-bar label, .focus-view button.focus-glass-bar { color: alpha(#ffffff, 0.85); }
button.focus-start-break {
  background-image: linear-gradient(to bottom, )css" +
         cssColor(blend(FocusPalette::honeyGold, FocusPalette::nearWhite, 0.25)) + ", " +
         cssColor(FocusPalette::honeyGold) + R"css();
  border: 1px solid alpha(#ffffff, 0.35);
  border-radius: 28px;
  box-shadow: 0 6px 18px alpha(#000000, 0.28);
  padding: 0 24px;
}
button.focus-start-break:hover {
  background-image: linear-gradient(to bottom, )css" +
         cssColor(blend(FocusPalette::honeyGold, FocusPalette::nearWhite, 0.35)) + ", " +
         cssColor(blend(FocusPalette::honeyGold, FocusPalette::nearWhite, 0.1)) + R"css();
}
button.focus-start-break:focus { outline-color: alpha(#ffffff, 0.8); outline-offset: 3px; }
.focus-view button.focus-start-break label, .focus-view button.focus-start-break { color: )css" +
         cssColor(FocusPalette::darkHoney) + R"css(; }
)css";
}

void installFocusStylesheet() {
  static std::once_flag once;
  // The generator ignores its flag and returns the same rules either way. Later calls do nothing,
  // but if the installer throws, the flag stays unset and the next call tries again.
  std::call_once(once, [] { installScreenStylesheet([](bool) { return focusStylesheet(); }); });
}

}  // namespace melliwax
