/*
 * Holds the GTK CSS for the kit's pages, overlays and controls as one fixed block of text and
 * hands it out as a string. Colours appear as @names or as shades and alphas of them, apart from
 * the scrim's black and plain transparency, so the theme has to define those names for the rules
 * to resolve. Widgets opt in by adding a kit-* style class in their own code, which makes the
 * class names a contract between this text and the widget sources. The `switch` and `flowboxchild`
 * rules carry no kit class and therefore reach plain GTK widgets too.
 */
#include "widgets/kit_stylesheet.h"

#include "theme/css_color.h"

namespace melliwax {

namespace {

// Rules in the named role colours the theme defines before this part.
constexpr const char* kRules = R"css(
.kit-page, .kit-navigator { background-color: @surface; }

.kit-scrim { background-color: rgba(0, 0, 0, 0.32); }

.kit-sheet-body {
  background-color: @surface_container_low;
  border-radius: 28px 28px 0 0;
  padding: 0 24px 24px 24px;
  box-shadow: 0 -2px 16px @shadow;
}
.kit-drag-handle {
  background-color: @on_surface_variant;
  opacity: 0.4;
  border-radius: 2px;
  min-height: 4px;
  min-width: 32px;
  margin: 16px 0 12px 0;
}

.kit-dialog {
  background-color: @surface_container_high;
  border-radius: 28px;
  box-shadow: 0 6px 24px @shadow;
}
.kit-dialog-body, .kit-date-picker { padding: 24px; }
.kit-dialog viewport, .kit-sheet-body viewport, .kit-sheet-body scrolledwindow { background: none; border: none; }
.kit-dialog-title { color: @on_surface; }
.kit-dialog-message { color: @on_surface_variant; }
.kit-dialog-actions { margin-top: 8px; }
button.kit-destructive, button.kit-destructive label { color: @error; font-weight: 700; }

.kit-snackbar-area { margin: 0 16px 20px 16px; }
.kit-snackbar {
  background-color: @inverse_surface;
  color: @on_inverse_surface;
  border-radius: 12px;
  padding: 6px 8px 6px 16px;
  min-height: 36px;
  box-shadow: 0 4px 14px @shadow;
}
.kit-snackbar label { color: @on_inverse_surface; }
button.kit-snackbar-action, button.kit-snackbar-close {
  background: none;
  border: none;
  box-shadow: none;
  border-radius: 20px;
  padding: 6px 12px;
  color: @inverse_primary;
}
button.kit-snackbar-action label { color: @inverse_primary; font-weight: 600; }
button.kit-snackbar-close { color: @on_inverse_surface; padding: 6px; }
button.kit-snackbar-action:hover, button.kit-snackbar-close:hover { background-color: alpha(@on_inverse_surface, 0.08); }

.kit-drag-handle-icon { color: @on_surface_variant; padding: 8px 4px; background: none; }
.kit-drag-handle-icon:focus { outline: 2px solid @primary; outline-offset: -2px; border-radius: 8px; }

.kit-swipe-row { border-radius: 16px; }
.kit-swipe-background { background-color: @error; border-radius: 16px; }
button.kit-swipe-action {
  background-color: @error;
  background-image: none;
  border: none;
  border-radius: 0 16px 16px 0;
  box-shadow: none;
  color: @on_error;
}
button.kit-swipe-action:dir(rtl) { border-radius: 16px 0 0 16px; }
button.kit-swipe-action label { color: @on_error; }
button.kit-swipe-action:hover { background-color: shade(@error, 0.92); }

button.kit-drop-down {
  background-color: @surface_container_highest;
  background-image: none;
  border: none;
  border-bottom: 1px solid @on_surface_variant;
  border-radius: 12px 12px 4px 4px;
  box-shadow: none;
  padding: 12px 12px 12px 16px;
  color: @on_surface;
}
button.kit-drop-down:hover { background-color: shade(@surface_container_highest, 0.96); }
button.kit-drop-down:focus { border-bottom: 2px solid @primary; -gtk-outline-radius: 12px 12px 4px 4px; }
popover.kit-drop-down-menu {
  background-color: @surface_container;
  border: none;
  border-radius: 12px;
  padding: 8px 0;
  box-shadow: 0 4px 16px @shadow;
}
popover.kit-drop-down-menu list { background: none; }
popover.kit-drop-down-menu row { padding: 12px 16px; color: @on_surface; border-radius: 0; }
popover.kit-drop-down-menu row:hover, popover.kit-drop-down-menu row:focus { background-color: alpha(@on_surface, 0.08); }
popover.kit-drop-down-menu row.selected-entry { background-color: alpha(@primary, 0.14); }

button.kit-chip {
  background-color: transparent;
  background-image: none;
  border: 1px solid @outline_variant;
  border-radius: 8px;
  box-shadow: none;
  padding: 6px 16px;
  min-height: 20px;
  color: @on_surface_variant;
}
button.kit-chip label { color: @on_surface_variant; }
button.kit-chip:hover { background-color: alpha(@on_surface, 0.06); }
button.kit-chip:checked {
  background-color: @primary_container;
  border-color: @primary_container;
  color: @on_primary_container;
}
button.kit-chip:checked label { color: @on_primary_container; }
flowboxchild { padding: 0; }

.kit-switch-row { padding: 10px 0; }
.kit-muted { color: @on_surface_variant; }
switch {
  background-color: @surface_container_highest;
  background-image: none;
  border: 2px solid @outline;
  border-radius: 16px;
  min-height: 28px;
  min-width: 48px;
  box-shadow: none;
}
switch slider {
  background-color: @outline;
  background-image: none;
  border: none;
  border-radius: 12px;
  min-height: 18px;
  min-width: 18px;
  margin: 3px;
  box-shadow: none;
}
switch:checked { background-color: @primary; border-color: @primary; }
switch:checked slider { background-color: @on_primary; min-height: 22px; min-width: 22px; margin: 1px; }

/* Tall enough for the knob, which stands 14px over the track on either side. */
scale.kit-slider { padding: 14px 0; }
scale.kit-slider trough {
  background-color: @primary_container;
  border: none;
  border-radius: 8px;
  min-height: 16px;
}
scale.kit-slider trough highlight {
  background-color: @primary;
  background-image: none;
  border: none;
  border-radius: 8px;
  min-height: 16px;
}
scale.kit-slider slider {
  background-color: @primary;
  background-image: none;
  border: 2px solid @surface_container_low;
  border-radius: 4px;
  min-width: 6px;
  min-height: 40px;
  margin: -14px -4px;
  box-shadow: none;
}
/* The value bubble, drawn by the slider in the room it keeps above its track. Its bottom margin
   is its distance from the top of the track: the knob rises 14px above it. The bubble is styled
   as the slider's own node with this class added, so a screen's rules for its sliders (padding,
   font) reach the bubble too: screens leave kit sliders' padding alone. */
scale.kit-slider.kit-slider-bubble {
  background-color: @inverse_surface;
  color: @on_inverse_surface;
  border-radius: 12px;
  padding: 2px 10px;
  margin: 0 0 18px 0;
  font-size: 12px;
  font-weight: 600;
}

.kit-date-picker { min-width: 328px; padding-bottom: 16px; }
button.kit-day {
  background: none;
  border: none;
  box-shadow: none;
  border-radius: 20px;
  min-width: 40px;
  min-height: 40px;
  padding: 0;
  color: @on_surface;
}
button.kit-day label { color: @on_surface; }
button.kit-day:hover { background-color: alpha(@on_surface, 0.08); }
button.kit-day.today { border: 1px solid @primary; }
button.kit-day.today label { color: @primary; }
button.kit-day.selected { background-color: @primary; }
button.kit-day.selected label { color: @on_primary; font-weight: 600; }
button.kit-day:disabled label { color: alpha(@on_surface, 0.38); }
button.kit-icon-button {
  background: none;
  border: none;
  box-shadow: none;
  border-radius: 20px;
  padding: 8px;
  color: @on_surface_variant;
}
button.kit-icon-button:hover { background-color: alpha(@on_surface, 0.08); }
button.kit-icon-button:disabled { color: alpha(@on_surface, 0.38); }
)css";

}  // namespace

// The text is the same for any scheme, because a change of scheme acts through the named colours.
// Several sizes in the rules depend on one another and must change together. The slider knob is
// 40px plus two 2px borders, 44px in all, and its -14px margins bring that back to the 16px of the
// trough. The switch knob takes 18 + 2*3 = 24px when off and 22 + 2*1 = 24px when on, so toggling
// does not resize the switch. The bubble's 18px bottom margin is the knob's 14px rise plus a 4px
// gap.
std::string kitStylesheet(const ColorScheme&) { return kRules; }

}  // namespace melliwax
