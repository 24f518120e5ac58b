/*
 * Builds the CSS of the storage page and the weekly report and registers it for the screen. The
 * text comes in two parts: a constant block that takes most of its colours from named theme
 * colours (`@surface`, `@primary` and so on), and a short block computed from the `dark` flag for
 * the report entry's gradient. storageStylesheet() joins the two and keeps no state.
 * installStorageStylesheet() passes that function on, rather than a finished string, so that the
 * text can be built for either palette.
 */
#include "widgets/storage_stylesheet.h"

#include <mutex>

#include "theme/css_color.h"
#include "theme/screen_stylesheet.h"

namespace melliwax {

namespace {

// The `css` delimiter lets the text hold quotes and brackets freely; the sequence `)css"` would
// end it. Order matters among the day cell rules: `.selected` and `:disabled` are equally
// specific, so for a cell in both states the later disabled rule wins the border and text colours,
// while the background still comes from the selected rule. The weekly report card uses literal
// colours instead of theme names, so it looks the same in light and dark.
constexpr const char* kRules = R"css(
.storage-page, .storage-page viewport, .weekly-report-page, .weekly-report-page viewport {
  background-color: @surface;
  border: none;
}
.storage-column { padding: 24px 20px 32px 20px; }
.storage-card { padding: 18px; }
.storage-caps-label { color: @on_surface_variant; letter-spacing: 0.8px; }
.storage-muted { color: @on_surface_variant; }
.storage-accent-icon { color: @primary; }
.storage-month-title { color: @on_surface; }
button.storage-week-button { padding: 6px; color: @on_surface_variant; }
button.storage-week-button:disabled { color: alpha(@on_surface, 0.30); }

button.storage-day-cell { padding: 4px 0; border-radius: 16px; }
button.storage-day-cell label.storage-day-name { color: @on_surface_variant; font-size: 12px; font-weight: 600; }
button.storage-day-cell label.storage-day-circle {
  min-width: 34px;
  min-height: 34px;
  border-radius: 999px;
  border: 1.5px solid @outline_variant;
  color: @on_surface;
  font-weight: 600;
  font-feature-settings: "tnum";
}
button.storage-day-cell.selected label.storage-day-circle {
  background-color: @primary_container;
  border-color: @primary_container;
  color: @on_primary_container;
}
button.storage-day-cell:disabled label.storage-day-circle {
  border-color: alpha(@outline_variant, 0.5);
  color: alpha(@on_surface, 0.30);
}
button.storage-day-cell:disabled label.storage-day-name { color: alpha(@on_surface, 0.30); }

button.storage-report-entry {
  padding: 16px 18px;
  border-radius: 20px;
  border: none;
}
button.storage-report-entry label.storage-report-title { font-weight: 700; }

.storage-focus-duration { font-feature-settings: "tnum"; }
.storage-stat-value { font-feature-settings: "tnum"; }
.storage-stat-unit, .storage-stat-caption { color: @on_surface_variant; }
.storage-flower-icon { color: #4CAF50; }

button.storage-harvest-entry { padding: 0 4px; border: none; border-radius: 12px; }
button.storage-harvest-entry label.storage-harvest-time { color: @on_surface_variant; }
button.storage-harvest-entry label.storage-harvest-credit { color: @on_surface; font-weight: 400; }
.storage-harvest-drop { color: #F2B600; }
button.storage-harvest-entry label.storage-harvest-plus { color: @on_surface_variant; }

.weekly-report-header { padding: 8px 8px; }
.weekly-report-column { padding: 8px 20px 32px 20px; }
.weekly-report-comparison { padding: 8px 14px; border-radius: 999px; background-color: @surface_container_high; }
.weekly-report-comparison label { color: @on_surface; }
button.weekly-report-share { padding: 12px 24px; }

.weekly-report-card {
  border-radius: 24px;
  padding: 24px;
  background-image: linear-gradient(135deg, #FFDA5C, #EFA92F);
}
.weekly-report-card label { color: #453700; }
.weekly-report-card .weekly-report-brand { font-size: 18px; font-weight: 800; }
.weekly-report-card .weekly-report-drops { font-size: 56px; font-weight: 800; }
.weekly-report-card .weekly-report-chip {
  background-color: rgba(255, 255, 255, 0.45);
  border-radius: 999px;
  padding: 4px 10px;
}
.weekly-report-card separator { background-color: rgba(69, 55, 0, 0.25); }
.weekly-report-card .weekly-report-qr-tile { background-color: #FFFFFF; border-radius: 8px; padding: 6px; }
)css";

// Picks two gradient stops and a text colour together, so the contrast holds: dark brown stops get
// pale yellow ink, pale yellow stops get dark brown ink. Changing one of the three for a palette
// means checking the other two.
std::string paletteRules(bool dark) {
  const std::string top = cssColor(dark ? 0xFF4A3B00 : 0xFFFFF0B3);
  const std::string bottom = cssColor(dark ? 0xFF3A2E00 : 0xFFFFE27A);
  const std::string ink = cssColor(dark ? 0xFFFFE46B : 0xFF3D2F00);
  // The ink is set on the button and again on its labels, because a label matched by a colour rule
  // of its own would not inherit the button's colour.
  return "button.storage-report-entry { background-image: linear-gradient(120deg, " + top + ", " + bottom +
         "); color: " + ink + "; }\nbutton.storage-report-entry label { color: " + ink + "; }\n";
}

}  // namespace

// The palette rules come last, so they win over equally specific rules in the constant block.
std::string storageStylesheet(bool dark) { return kRules + paletteRules(dark); }

void installStorageStylesheet() {
  static std::once_flag once;
  // Later calls return without installing again. If the installation throws, the flag stays unset
  // and the next call tries once more.
  std::call_once(once, [] { installScreenStylesheet(storageStylesheet); });
}

}  // namespace melliwax
