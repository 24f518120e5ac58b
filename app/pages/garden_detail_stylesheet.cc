/*
 * Composes the CSS of the garden detail page from two parts. A fixed block covers layout and takes
 * its colours from named theme colours, while a second block is generated with the literal colours
 * of the light or dark palette. gardenDetailStylesheet() joins the two, and
 * installGardenDetailStylesheet() registers that function once per process. Widgets meet these
 * rules only through class names, so a class renamed on one side has to be renamed on the other.
 */
#include "pages/garden_detail_stylesheet.h"

#include <mutex>

#include "theme/css_color.h"
#include "theme/screen_stylesheet.h"

namespace melliwax {

namespace {

// Names such as @surface are GTK named colours that this string uses but does not define, so
// another style provider has to supply them. The body button's hover and active backgrounds are
// transparent so that the tint of the card around it, set in paletteRules(), shows through.
constexpr const char* kRules = R"css(
.garden-detail-page { background-color: @surface; }
.garden-detail-bar { padding: 8px 8px 4px 8px; }
.garden-detail-title { font-size: 20px; font-weight: 600; }
.garden-detail-page scrolledwindow, .garden-detail-page viewport { background-color: @surface; border: none; }
.garden-detail-column { padding: 8px 20px 32px 20px; }
.garden-detail-status { padding: 16px 18px; }
.garden-section-header { margin-top: 24px; margin-bottom: 12px; }
.garden-section-title { font-size: 18px; font-weight: 700; }
button.garden-add-flower { padding: 6px 14px 6px 10px; }
.garden-empty-hint {
  border: 1px solid @outline_variant;
  border-radius: 16px;
  padding: 20px 16px;
}
.garden-empty-hint label { color: @on_surface_variant; }
button.garden-load-more { margin-top: 8px; }
menu.garden-detail-menu, popover.garden-detail-menu { padding: 6px; }

.garden-flower-card {
  background-color: @surface_container_low;
  border: 1px solid alpha(@outline_variant, 0.8);
  border-radius: 16px;
  transition: background-color 120ms ease-out;
}
.garden-flower-card button { border-radius: 12px; }
.garden-flower-card button.garden-flower-body { padding: 12px 8px; color: @on_surface; }
.garden-flower-card button.garden-flower-body:hover,
.garden-flower-card button.garden-flower-body:active { background-color: transparent; }
.garden-flower-card button.garden-flower-check { padding: 8px; margin-left: 6px; }
.garden-flower-card button.garden-flower-play { padding: 8px; color: @primary; }
.garden-flower-card .kit-drag-handle-icon { margin-right: 8px; color: @outline; }
.garden-flower-title { font-size: 16px; font-weight: 600; }
.garden-flower-card.completed .garden-flower-title { color: @on_surface_variant; }
.garden-flower-check { color: @outline; }
.garden-flower-today {
  background-color: @primary_container;
  color: @on_primary_container;
  border-radius: 999px;
  padding: 1px 8px;
  font-size: 12px;
  font-weight: 600;
}
.garden-flower-hexagon { color: @outline; }

.garden-harvest-list {
  background-color: @surface_container_low;
  border: 1px solid alpha(@outline_variant, 0.8);
  border-radius: 16px;
  padding: 4px 0;
}
.garden-harvest-list separator { margin: 0 16px; background-color: alpha(@outline_variant, 0.7); }
button.garden-harvest-row { border-radius: 12px; padding: 10px 14px; margin: 0 4px; color: @on_surface; }
.garden-harvest-title { font-size: 15px; }
.garden-harvest-time { font-size: 12px; color: @on_surface_variant; }
.garden-harvest-circle.interrupted { color: @error; }
.garden-harvest-pill {
  border-radius: 999px;
  padding: 3px 10px;
  font-size: 12px;
  font-weight: 700;
}

.harvest-sheet { padding: 0 4px 12px 4px; }
.harvest-sheet-title { font-size: 20px; font-weight: 600; margin: 8px 0 14px 0; }
.harvest-sheet button.kit-drop-down { margin-bottom: 10px; }
button.harvest-sheet-row { border-radius: 12px; padding: 12px 14px; color: @on_surface; }
button.harvest-sheet-row label { font-size: 15px; font-weight: 500; }
button.harvest-sheet-row.unlink, button.harvest-sheet-row.unlink label { color: @error; }
button.harvest-sheet-row.add, button.harvest-sheet-row.add label { color: @primary; }
button.harvest-sheet-row.selected { background-color: alpha(@primary, 0.16); }
button.harvest-sheet-row.selected label { font-weight: 700; }
.harvest-sheet-empty { color: @on_surface_variant; padding: 12px 14px; }
)css";

std::string paletteRules(bool dark) {
  const std::string done = cssColor(gardenDoneColor(dark));
  const std::string honey = cssColor(gardenHoneyColor(dark));
  // The top byte is the alpha, so these tints lie thinly over the list's surface: 0x1F is 31 of
  // 255, about 12 percent, and 0x1A about 10. The press tints below are about 22 and 20 percent.
  const std::string hover = cssColor(dark ? 0x1FF5C518 : 0x1AE9B400);
  const std::string press = cssColor(dark ? 0x38F5C518 : 0x33E9B400);
  // Ink for text on honey, dark in both palettes because its background is gardenHoneyColor() and
  // not the page surface.
  const std::string pillInk = cssColor(dark ? 0xFF3D2F00 : 0xFF5C4A00);
  const std::string orange = cssColor(dark ? 0xFFFFB877 : 0xFFFD8B00);
  // The card's hover and pressed rules are equally specific, so the later one wins: pressed has to
  // stay after hover, or a press under the pointer would keep the 10 percent honey mix instead of
  // 20.
  return ".garden-flower-card { border-left: 6px solid " + honey + "; }\n" +
         ".garden-flower-card.completed { border-left-color: " + done + "; }\n" +
         ".garden-flower-card:hover { background-color: mix(@surface_container_low, " + honey +
         ", 0.10); }\n" + ".garden-flower-card.pressed { background-color: mix(@surface_container_low, " +
         honey + ", 0.20); }\n" + ".garden-flower-check.completed { color: " + done + "; }\n" +
         "button.garden-harvest-row:hover { background-color: " + hover + "; }\n" +
         "button.garden-harvest-row:active { background-color: " + press + "; }\n" +
         ".garden-harvest-circle { color: " + done + "; }\n" +
         ".garden-harvest-pill { background-color: " + honey + "; color: " + pillInk + "; }\n" +
         ".garden-info-leaf { color: " + done + "; }\n" + ".garden-info-drop { color: " + orange + "; }\n" +
         ".harvest-sheet-flower-icon { color: " + done + "; }\n";
}

}  // namespace

std::uint32_t gardenDoneColor(bool dark) { return dark ? 0xFF7BD389 : 0xFF2E9D4E; }

std::uint32_t gardenHoneyColor(bool dark) { return dark ? 0xFFF5C518 : 0xFFFFD54F; }

// The palette rules have to come second. The border shorthand for .garden-flower-card in kRules
// sets all four sides, and placed later it would replace the 6px strip with a 1px line.
std::string gardenDetailStylesheet(bool dark) { return kRules + paletteRules(dark); }

void installGardenDetailStylesheet() {
  static std::once_flag once;
  // The function is passed rather than its text, so the rules can be built for either palette. If
  // the call throws, the flag stays unset and the next caller tries again.
  std::call_once(once, [] { installScreenStylesheet(gardenDetailStylesheet); });
}

}  // namespace melliwax
