/*
 * Builds the CSS for the garden and planting pages from two parts: a fixed block of rules and a
 * few rules computed for the light or dark palette. The fixed block takes its colours from GTK
 * named colours such as @surface, so the same text serves both palettes. The two entry tiles carry
 * literal colours instead, picked by the dark flag. What gets installed is the function that
 * builds the text, not a finished string, so the CSS can be produced for either palette.
 */
#include "pages/garden_stylesheet.h"

#include <mutex>

#include "theme/css_color.h"
#include "theme/screen_stylesheet.h"

namespace melliwax {

namespace {

// A name starting with @ has to be defined in a stylesheet GTK has loaded, or that colour cannot
// be resolved. The 96px bottom padding of the list column exceeds the 84px the round button takes
// (56px high plus a 28px margin), so the last card can scroll clear of it.
constexpr const char* kRules = R"css(
.garden-page, .garden-page viewport, .plant-garden-page, .plant-garden-page viewport {
  background-color: @surface;
  border: none;
}
.garden-list-column { padding: 24px 24px 96px 24px; }
.garden-page-title { color: @on_surface; margin-bottom: 16px; }

button.forage-entry {
  border: none;
  border-radius: 20px;
  padding: 16px 18px;
  min-height: 84px;
}
button.forage-entry label.forage-count { font-size: 30px; font-weight: 800; font-feature-settings: "tnum"; }
button.forage-entry label.forage-label { font-weight: 600; }

.garden-card {
  background-color: @surface_container_low;
  border: 1px solid alpha(@outline_variant, 0.7);
  border-radius: 18px;
  box-shadow: 0 1px 6px @shadow;
}
button.garden-card-body {
  background: none;
  border: none;
  border-radius: 0 18px 18px 0;
  box-shadow: none;
  padding: 14px 8px 14px 14px;
}
button.garden-card-body:hover { background-color: alpha(@on_surface, 0.04); }
button.garden-card-body:active { background-color: alpha(@on_surface, 0.08); }
.garden-card label.garden-card-name { color: @on_surface; font-weight: 700; }
.garden-metric label { color: @on_surface_variant; }
.garden-default-badge {
  background-color: @primary_container;
  color: @on_primary_container;
  border-radius: 999px;
  padding: 2px 8px 2px 6px;
}
.garden-default-badge label { color: @on_primary_container; font-size: 12px; font-weight: 700; }

button.garden-fab {
  background-color: @primary_container;
  color: @on_primary_container;
  border: none;
  border-radius: 999px;
  min-width: 56px;
  min-height: 56px;
  padding: 0;
  margin: 0 28px 28px 0;
  box-shadow: 0 2px 6px @shadow;
}
button.garden-fab:hover { background-color: mix(@primary_container, @on_primary_container, 0.08); }

.plant-header { padding: 8px 12px; min-height: 48px; }
.plant-header label.plant-title { color: @on_surface; }
.plant-form { padding: 8px 20px 32px 20px; }
.plant-preview {
  background-color: @surface_container_low;
  border: 1px solid alpha(@outline_variant, 0.7);
  border-radius: 20px;
  padding: 18px;
}
.plant-preview label.plant-preview-name { color: @on_surface; font-weight: 700; }
label.plant-section { color: @on_surface_variant; font-weight: 600; margin-top: 22px; margin-bottom: 10px; }
label.plant-name-error { color: @error; margin-top: 6px; }
button.garden-choice, button.garden-choice:hover, button.garden-choice:active, button.garden-choice:checked {
  background: none;
  border: none;
  box-shadow: none;
  padding: 2px;
  min-width: 0;
  min-height: 0;
}
button.garden-choice:focus { -gtk-outline-radius: 999px; }
button.plant-save { margin-top: 32px; min-height: 48px; padding-top: 0; padding-bottom: 0; border-radius: 999px; }
)css";

std::string paletteRules(bool dark) {
  // The gradient runs from the first colour to the second, which is also the plain background
  // beneath it, and ink colours the text.
  struct Tile {
    const char* name;
    std::uint32_t from, to, ink;
  };
  const Tile tiles[] = {
      {"today", dark ? 0xFF4A3B00u : 0xFFFFF3C4u, dark ? 0xFF7A6000u : 0xFFF6C945u,
       dark ? 0xFFFFE6A0u : 0xFF4E3A00u},
      {"scheduled", dark ? 0xFF1E3A29u : 0xFFE4F5E1u, dark ? 0xFF2E6247u : 0xFF9FD49Au,
       dark ? 0xFFCFF2D6u : 0xFF1B4728u},
  };
  std::string css;
  for (const Tile& tile : tiles) {
    // The tile name becomes part of a class: "today" gives button.forage-entry.forage-today, so a
    // new name here needs a button with the matching class.
    const std::string selector = std::string("button.forage-entry.forage-") + tile.name;
    // Hover and pressed states share the rule, so the tile looks the same in all three. The labels
    // get the ink colour in a rule of their own because a colour set directly on a label wins over
    // one inherited from its button.
    css += selector + ", " + selector + ":hover, " + selector +
           ":active { background-color: " + cssColor(tile.to) +
           "; background-image: linear-gradient(135deg, " + cssColor(tile.from) + ", " + cssColor(tile.to) +
           "); color: " + cssColor(tile.ink) + "; }\n" + selector + " label { color: " + cssColor(tile.ink) +
           "; }\n";
  }
  return css;
}

}  // namespace

std::string gardenStylesheet(bool dark) { return kRules + paletteRules(dark); }

void installGardenStylesheet() {
  static std::once_flag once;
  // Later calls do nothing, so more than one page can ask for the stylesheet. If the installation
  // throws, the flag stays unset and the next call tries again.
  std::call_once(once, [] { installScreenStylesheet(gardenStylesheet); });
}

}  // namespace melliwax
