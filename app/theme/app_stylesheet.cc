/*
 * Builds the application's GTK style sheet as one string from a ColorScheme and a dark flag.
 * appStylesheet joins three parts: colorDefinitions turns the scheme into @define-color lines, a
 * short rule sets the font family, and the constant rules text styles the widgets through those
 * colour names. Only the first part differs between light and dark, so a widget rule is written
 * once and has to take its colours from a name. Nothing here loads the text into GTK or keeps it;
 * each call builds a new string.
 */
#include "theme/app_stylesheet.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "theme/app_typography.h"
#include "theme/css_color.h"

namespace melliwax {

namespace {

// Returns one @define-color line per role, using the snake_case names that the rules refer to
// after an @. The flag is needed beside the scheme because it chooses three things: the target of
// the lowest container tier, the blend fractions and the shadow. The two arguments have to agree,
// as neither is checked against the other. The light scheme with dark set to true would blend its
// cards towards surfaceContainerHighest rather than white and give them the heavier black shadow.
std::string colorDefinitions(const ColorScheme& s, bool dark) {
  // The scheme gives one container role; the lower tiers sit between it and the surface, as the
  // tonal surfaces of Material 3 do. Light cards lean towards white so they lift off the cream.
  const std::uint32_t lowTarget = dark ? s.surfaceContainerHighest : 0xFFFFFFFF;
  // Entries down to outline_variant copy the scheme; the last four are made here. In dark, the
  // three tiers blend from surface towards surfaceContainerHighest with 0.25, 0.45 and 0.7, which
  // must keep rising for the tiers to stay in order. In light, low goes towards white with 0.6
  // while the other two go towards the darker highest tier with 0.3 and 0.6, so low is lighter
  // than the surface and they are darker. The shadow has its own alpha in the top byte: 0x66 is
  // 102 of 255, or 0.4, and 0x1F is 31 of 255, about 0.12.
  const std::vector<std::pair<const char*, std::uint32_t>> roles{
      {"primary", s.primary},
      {"on_primary", s.onPrimary},
      {"primary_container", s.primaryContainer},
      {"on_primary_container", s.onPrimaryContainer},
      {"inverse_primary", s.inversePrimary},
      {"secondary", s.secondary},
      {"on_secondary", s.onSecondary},
      {"secondary_container", s.secondaryContainer},
      {"on_secondary_container", s.onSecondaryContainer},
      {"tertiary", s.tertiary},
      {"on_tertiary", s.onTertiary},
      {"tertiary_container", s.tertiaryContainer},
      {"on_tertiary_container", s.onTertiaryContainer},
      {"error", s.error},
      {"on_error", s.onError},
      {"error_container", s.errorContainer},
      {"on_error_container", s.onErrorContainer},
      {"surface", s.surface},
      {"on_surface", s.onSurface},
      {"surface_container_highest", s.surfaceContainerHighest},
      {"on_surface_variant", s.onSurfaceVariant},
      {"inverse_surface", s.inverseSurface},
      {"on_inverse_surface", s.onInverseSurface},
      {"surface_tint", s.surfaceTint},
      {"outline", s.outline},
      {"outline_variant", s.outlineVariant},
      {"surface_container_low", blend(s.surface, lowTarget, dark ? 0.25 : 0.6)},
      {"surface_container", blend(s.surface, s.surfaceContainerHighest, dark ? 0.45 : 0.3)},
      {"surface_container_high", blend(s.surface, s.surfaceContainerHighest, dark ? 0.7 : 0.6)},
      {"shadow", dark ? 0x66000000u : 0x1F5A4600u},
  };
  std::string css;
  // Each pass adds one line: for the light primary, "@define-color primary ", then what cssColor
  // makes of 0xFF705D00, then a semicolon and a line break. The std::string around the first piece
  // is required, since name is a plain const char* and adding two character pointers does not
  // compile. The shadow depends on cssColor keeping the alpha byte, as it is the one entry that is
  // not opaque in the two palettes.
  for (const auto& [name, argb] : roles)
    css += std::string("@define-color ") + name + " " + cssColor(argb) + ";\n";
  // The names are a contract with the rules text. GTK looks up an @name at run time, so the C++
  // compiler does not notice a renamed or dropped entry, and the declarations that use it lose
  // their colour.
  return css;
}

// Rules in terms of the named colours; the same for both schemes.
constexpr const char* rules = R"css(
window, .background, dialog, popover, menu, tooltip, messagedialog {
  font-size: 16px;
}
window, .background {
  background-color: @surface;
  color: @on_surface;
}
*:disabled { -gtk-icon-effect: dim; }
*:focus { outline-color: alpha(@primary, 0.55); outline-style: solid; outline-width: 2px; outline-offset: -2px; -gtk-outline-radius: 12px; }
button:focus, switch:focus, .pill:focus { -gtk-outline-radius: 999px; }
label:disabled { color: alpha(@on_surface, 0.38); }
label selection { background-color: alpha(@primary, 0.28); color: @on_surface; }
.dim-label, .muted { color: @on_surface_variant; opacity: 1; }
.error-text { color: @error; }
.primary-text { color: @primary; }
separator { background-color: @outline_variant; min-width: 1px; min-height: 1px; }

/* Surfaces */
.card {
  background-color: @surface_container_low;
  color: @on_surface;
  border: 1px solid alpha(@outline_variant, 0.7);
  border-radius: 20px;
  padding: 16px;
  box-shadow: 0 2px 10px @shadow;
}
.card.flat { box-shadow: none; }
.card.filled-card { background-color: @surface_container_highest; border-color: transparent; box-shadow: none; }
.pill {
  background-color: @primary_container;
  color: @on_primary_container;
  border-radius: 999px;
  padding: 6px 14px;
}
.pill.subtle { background-color: @surface_container_high; color: @on_surface; }

/* Buttons: plain and .text-button buttons are text buttons; the variants below replace the fill */
button {
  background-color: transparent;
  background-image: none;
  color: @primary;
  border: 1px solid transparent;
  border-radius: 999px;
  box-shadow: none;
  text-shadow: none;
  -gtk-icon-shadow: none;
  padding: 8px 16px;
  min-height: 24px;
  min-width: 24px;
  font-size: 14px;
  font-weight: 600;
  letter-spacing: 0.14px;
  transition: background-color 150ms ease-out, border-color 150ms ease-out, color 150ms ease-out;
}
button:hover { background-color: alpha(@primary, 0.08); }
button:active, button:checked { background-color: alpha(@primary, 0.14); }
button:disabled { color: alpha(@on_surface, 0.38); background-color: transparent; }
button.image-button { padding: 8px; color: @on_surface_variant; }
button.image-button:hover { color: @on_surface; }
button.image-button:disabled { color: alpha(@on_surface, 0.38); }
button.filled { background-color: @primary; color: @on_primary; padding: 10px 24px; }
button.filled:hover { background-color: mix(@primary, @on_primary, 0.08); box-shadow: 0 1px 4px @shadow; }
button.filled:active { background-color: mix(@primary, @on_primary, 0.14); box-shadow: none; }
button.tonal { background-color: @primary_container; color: @on_primary_container; padding: 10px 24px; }
button.tonal:hover { background-color: mix(@primary_container, @on_primary_container, 0.08); }
button.tonal:active { background-color: mix(@primary_container, @on_primary_container, 0.14); }
button.filled:disabled, button.tonal:disabled {
  background-color: alpha(@on_surface, 0.12);
  color: alpha(@on_surface, 0.38);
  box-shadow: none;
}
button.outlined { border-color: @outline; color: @primary; padding: 10px 24px; }
button.outlined:hover { background-color: alpha(@primary, 0.08); }
button.outlined:disabled { border-color: alpha(@on_surface, 0.12); }
button.text-button { padding: 8px 14px; }
button.destructive-action, button.danger { color: @error; }
button.filled.danger { background-color: @error; color: @on_error; }
button label { color: inherit; }

/* Text fields */
entry, spinbutton:not(.vertical), textview.field {
  background-color: @surface_container_highest;
  background-image: none;
  color: @on_surface;
  caret-color: @primary;
  border: 1px solid transparent;
  border-radius: 14px;
  box-shadow: none;
  padding: 10px 14px;
  min-height: 28px;
  font-size: 16px;
  transition: border-color 150ms ease-out, box-shadow 150ms ease-out;
}
entry:hover { border-color: alpha(@outline, 0.6); }
entry:focus, spinbutton:focus {
  border-color: @primary;
  box-shadow: inset 0 0 0 1px @primary;
  outline-width: 0;
}
entry:disabled { color: alpha(@on_surface, 0.38); background-color: alpha(@on_surface, 0.06); }
entry.error, entry.warning { border-color: @error; box-shadow: inset 0 0 0 1px @error; color: @on_surface; }
entry selection { background-color: alpha(@primary, 0.30); color: @on_surface; }
entry image { color: @on_surface_variant; }
entry progress { border-bottom: 2px solid @primary; background-color: transparent; }
spinbutton:not(.vertical) { padding: 0; }
spinbutton:not(.vertical) entry { background-color: transparent; border: none; box-shadow: none; }
spinbutton button { color: @on_surface_variant; border-radius: 12px; padding: 6px; }
textview.field text { background-color: transparent; color: @on_surface; }
textview text { caret-color: @primary; }

/* Switches */
switch {
  background-color: @surface_container_highest;
  background-image: none;
  border: 2px solid @outline;
  border-radius: 999px;
  color: transparent;
  font-size: 0;
  min-width: 24px;
  min-height: 24px;
  box-shadow: none;
  transition: background-color 150ms ease-out, border-color 150ms ease-out;
}
switch slider {
  background-color: @outline;
  background-image: none;
  border: 4px solid transparent;
  border-radius: 999px;
  min-width: 16px;
  min-height: 16px;
  box-shadow: none;
  margin: 2px;
  transition: all 150ms ease-out;
}
switch:checked { background-color: @primary; border-color: @primary; }
switch:checked slider { background-color: @on_primary; border-width: 0; min-width: 24px; min-height: 24px; margin: 0; }
switch:hover slider { background-color: @on_surface_variant; }
switch:checked:hover slider { background-color: @primary_container; }
switch:disabled { background-color: alpha(@surface_container_highest, 0.5); border-color: alpha(@on_surface, 0.12); }
switch:disabled slider { background-color: alpha(@on_surface, 0.38); }

/* Check boxes and radio buttons */
check, radio {
  background-color: transparent;
  background-image: none;
  border: 2px solid @on_surface_variant;
  min-width: 14px;
  min-height: 14px;
  color: @on_primary;
  -gtk-icon-source: none;
  box-shadow: none;
}
check { border-radius: 4px; }
radio { border-radius: 999px; }
check:checked, check:indeterminate { background-color: @primary; border-color: @primary; -gtk-icon-source: -gtk-icontheme("object-select-symbolic"); }
radio:checked { border-color: @primary; background-image: radial-gradient(circle, @primary 38%, transparent 44%); }
check:disabled, radio:disabled { border-color: alpha(@on_surface, 0.38); }

/* Sliders */
scale { padding: 12px; min-height: 20px; }
scale trough {
  background-color: alpha(@primary, 0.22);
  background-image: none;
  border: none;
  border-radius: 999px;
  min-height: 6px;
  min-width: 6px;
  box-shadow: none;
}
scale highlight { background-color: @primary; background-image: none; border: none; border-radius: 999px; }
scale slider {
  background-color: @primary;
  background-image: none;
  border: 3px solid @surface;
  border-radius: 999px;
  min-width: 20px;
  min-height: 20px;
  margin: -10px;
  box-shadow: 0 1px 4px @shadow;
  transition: box-shadow 120ms ease-out;
}
scale slider:hover { box-shadow: 0 0 0 8px alpha(@primary, 0.12); }
scale slider:active { box-shadow: 0 0 0 10px alpha(@primary, 0.18); }
scale marks, scale value { color: @on_surface_variant; font-size: 12px; }
scale mark indicator { background-color: alpha(@on_surface_variant, 0.5); color: alpha(@on_surface_variant, 0.5); }
scale:disabled highlight, scale:disabled slider { background-color: alpha(@on_surface, 0.38); }
scale:disabled trough { background-color: alpha(@on_surface, 0.12); }

/* Progress bars */
progressbar trough { background-color: alpha(@primary, 0.18); border: none; border-radius: 999px; min-height: 6px; }
progressbar progress { background-color: @primary; background-image: none; border: none; border-radius: 999px; min-height: 6px; }

/* Drop-downs */
combobox button.combo, button.dropdown {
  background-color: @surface_container_highest;
  color: @on_surface;
  border: 1px solid transparent;
  border-radius: 14px;
  padding: 8px 14px;
  font-size: 16px;
  font-weight: 400;
  letter-spacing: 0;
}
combobox button.combo:hover, button.dropdown:hover { border-color: alpha(@outline, 0.6); background-color: @surface_container_highest; }
combobox button.combo:checked, button.dropdown:checked { border-color: @primary; box-shadow: inset 0 0 0 1px @primary; }
combobox arrow, button.dropdown arrow { color: @on_surface_variant; min-width: 16px; min-height: 16px; }
combobox cellview { color: @on_surface; }

/* Popovers and menus */
popover, popover.background {
  background-color: @surface_container_low;
  color: @on_surface;
  border: 1px solid alpha(@outline_variant, 0.8);
  border-radius: 16px;
  padding: 6px;
  box-shadow: 0 6px 20px @shadow;
}
popover modelbutton, popover .menuitem {
  color: @on_surface;
  border-radius: 10px;
  padding: 8px 14px;
  min-height: 20px;
}
popover modelbutton:hover, popover .menuitem:hover { background-color: alpha(@primary, 0.10); }
menu, .menu, .context-menu {
  background-color: @surface_container_low;
  color: @on_surface;
  border: 1px solid alpha(@outline_variant, 0.8);
  border-radius: 14px;
  padding: 6px;
}
menu menuitem, .menu menuitem {
  color: @on_surface;
  border-radius: 10px;
  padding: 8px 14px;
  min-height: 20px;
  font-size: 15px;
}
menu menuitem:hover, .menu menuitem:hover { background-color: alpha(@primary, 0.12); color: @on_surface; }
menu menuitem:disabled, .menu menuitem:disabled { color: alpha(@on_surface, 0.38); }
menu menuitem arrow, menu menuitem check, menu menuitem radio { color: @on_surface_variant; }
menu separator, popover separator { margin: 6px 8px; }
window.popup { background-color: transparent; }

/* Lists */
list, listbox { background-color: transparent; color: @on_surface; }
list row, listbox row { border-radius: 12px; padding: 2px 0; }
list row:hover, listbox row:hover { background-color: alpha(@on_surface, 0.04); }
list row:selected, listbox row:selected, treeview:selected { background-color: alpha(@primary, 0.16); color: @on_surface; }
treeview { background-color: transparent; color: @on_surface; }
treeview header button { color: @on_surface_variant; background-color: transparent; border-radius: 0; }

/* Scrolling */
scrolledwindow, viewport { background-color: transparent; border: none; }
scrolledwindow undershoot, scrolledwindow overshoot { background-image: none; background-color: transparent; }
scrollbar { background-color: transparent; border: none; }
scrollbar slider {
  background-color: alpha(@on_surface_variant, 0.32);
  border: 3px solid transparent;
  background-clip: padding-box;
  border-radius: 999px;
  min-width: 6px;
  min-height: 6px;
}
scrollbar slider:hover { background-color: alpha(@on_surface_variant, 0.5); }
scrollbar slider:active { background-color: alpha(@primary, 0.7); }
scrollbar.overlay-indicator:not(.dragging):not(.hovering) slider { min-width: 3px; min-height: 3px; border-width: 2px; }
scrollbar button { min-width: 0; min-height: 0; padding: 0; border: none; background: none; }

/* Notebook tabs, header bar and tooltips */
notebook > header { background-color: transparent; border-color: @outline_variant; }
notebook > header tab { color: @on_surface_variant; font-weight: 600; border-radius: 10px; }
notebook > header tab:checked { color: @primary; box-shadow: inset 0 -3px @primary; }
notebook > stack { background-color: transparent; }
headerbar, .titlebar {
  background-color: @surface;
  background-image: none;
  color: @on_surface;
  border-color: @outline_variant;
  box-shadow: none;
}
headerbar .title { font-weight: 700; }
tooltip, tooltip.background {
  background-color: @inverse_surface;
  color: @on_inverse_surface;
  border-radius: 8px;
  border: none;
  box-shadow: none;
}
tooltip * { font-size: 13px; color: @on_inverse_surface; }
)css";

}  // namespace

// The result depends only on the two arguments and the font family. The colours are written into
// the text as values, so a change of scheme needs a new call and the new text loaded in place of
// the old one.
std::string appStylesheet(const ColorScheme& scheme, bool dark) {
  // Hovered and pressed shades have no role of their own; the rules derive them from these names
  // with GTK's alpha() and mix(). A hovered filled button uses mix(@primary, @on_primary, 0.08),
  // which goes 8 percent of the way to the text colour. In the light scheme red moves from 0x70
  // (112) towards 255 and reaches about 123; in the dark one it moves from 0xF5 (245) towards 0x3D
  // (61) and reaches about 230. One rule thus lightens the button in light and darkens it in dark.
  std::string css = colorDefinitions(scheme, dark);
  // The family comes from AppTypography at run time, so it cannot be part of the constant text. It
  // is inserted unescaped and has to be a complete CSS font-family value; a stray semicolon or
  // brace in it would end the declaration or the rule early. The rules text sets a font-size for
  // these same selectors but no font-family, so the two blocks add up and neither overrides the
  // other. Child widgets inherit the family.
  css +=
      "window, .background, dialog, popover, menu, tooltip { font-family: " + AppTypography::cssFontFamily() +
      "; }\n";
  // Order inside this text matters, because the later of two equally specific rules wins.
  // button.filled follows button:disabled and is just as specific, so without the longer
  // button.filled:disabled selector a disabled button would keep its @primary fill. entry:focus
  // outranks *:focus and sets outline-width to 0, as it draws an inset ring instead. Some sizes
  // also depend on each other: a scale slider is 20px plus two 3px borders, and its two -10px
  // margins take 20px off again, leaving 6px, the trough's own thickness, so the handle does not
  // thicken the trough.
  css += rules;
  return css;
}

}  // namespace melliwax
