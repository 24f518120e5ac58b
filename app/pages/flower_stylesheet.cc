/*
 * Supplies the CSS for the flower pages and hands it to the screen stylesheet mechanism once per
 * process. Most rules are one fixed text that names theme colours such as `@surface`, so the same
 * text serves the light and the dark palette. `flowerStylesheet` appends the one rule whose colour
 * is written out for each palette.
 */
#include "pages/flower_stylesheet.h"

#include <mutex>

#include "theme/screen_stylesheet.h"

namespace melliwax {

namespace {

// The same in both palettes, in terms of the theme's named colours.
constexpr const char* kRules = R"css(
.flower-page { background-color: @surface; }
.flower-page scrolledwindow, .flower-page viewport { background: none; border: none; }
.flower-title-bar { padding: 8px 8px; min-height: 48px; }
.flower-title-bar label.title-large { color: @on_surface; }
.flower-title-bar button.kit-icon-button { color: @on_surface; }
button.flower-save-button { padding: 8px 16px; border-radius: 20px; }
button.flower-save-button label { color: @primary; font-weight: 600; }
button.flower-save-button:hover { background-color: alpha(@primary, 0.08); }

.flower-form { padding: 8px 24px 32px 24px; }
.flower-form-caption { color: @on_surface_variant; margin: 20px 0 8px 0; }
entry.flower-title-field { min-height: 48px; }
.flower-date-icon { color: @primary; }
.flower-estimate-row { margin-top: 24px; }
.flower-estimate-row label { color: @on_surface; }
button.flower-estimate-drop-down { min-width: 72px; }
.flower-estimate-note { margin-top: 12px; }

.flower-date-sheet { padding: 0 0 8px 0; }
button.flower-date-row {
  background: none;
  border: none;
  box-shadow: none;
  border-radius: 16px;
  padding: 12px 16px;
  color: @on_surface;
}
button.flower-date-row:hover, button.flower-date-row:focus { background-color: alpha(@on_surface, 0.08); }
.flower-date-row-icon { color: @primary; }
.flower-date-row label.body-large { color: @on_surface; }

.flower-list { padding: 8px 16px 24px 16px; }
.flower-empty { color: @on_surface_variant; }
.flower-tile {
  background-color: @surface_container_low;
  border: 1px solid alpha(@outline_variant, 0.7);
  border-radius: 16px;
}
/* An event box lays its child out without the CSS padding: the line inside carries it. */
.flower-tile-line { padding: 10px 6px 10px 16px; }
.flower-tile label.flower-tile-title { color: @on_surface; font-weight: 700; }
.flower-tile label.flower-tile-detail { color: @on_surface_variant; }
.flower-tile button.kit-icon-button { color: @on_surface_variant; }
.flower-tile button.flower-focus-button { color: @primary; }
)css";

}  // namespace

// The rule for the complete button has to come last. That button also has the class
// `kit-icon-button`, whose colour rule in `kRules` is equally specific, and between equals the
// later one wins; placed earlier, the green would be lost.
std::string flowerStylesheet(bool dark) {
  // The completion check is green in both palettes, lighter on the dark one.
  return std::string(kRules) +
         ".flower-tile button.flower-complete-button { color: " + (dark ? "#81C784" : "#2E7D32") + "; }\n";
}

void installFlowerStylesheet() {
  static std::once_flag once;
  // Passes the function and not a finished string, so the text can be made for either palette. If
  // the call throws, the flag stays unset and the next page tries again.
  std::call_once(once, [] { installScreenStylesheet(flowerStylesheet); });
}

}  // namespace melliwax
