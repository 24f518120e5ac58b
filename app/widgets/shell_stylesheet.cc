/*
 * Builds the CSS text for the sidebar and the onboarding page in a light or a dark variant, and
 * registers the builder once per process. Colours that depend on the flag are written in as hex
 * values; names beginning with @ stay in the text for GTK to look up.
 */
#include "widgets/shell_stylesheet.h"

#include <mutex>

#include "theme/screen_stylesheet.h"

namespace melliwax {

std::string shellStylesheet(bool dark) {
  const std::string sidebar = dark ? "#272219" : "#FBF3E0";
  // The highlight fills whatever is selected, and the accent is its text colour and, on a duration
  // option, its border. The two change together: dark pairs #5C4A00 with #FFE46B, light pairs
  // #FFD700 with #705E00.
  const std::string highlight = dark ? "#5C4A00" : "#FFD700";
  const std::string accent = dark ? "#FFE46B" : "#705E00";
  // Order matters here: the selected rule follows the hover rule and names :hover too, so pointing
  // at the selected item keeps its highlight. Labels inherit their colour, which lets the accent
  // set on the button reach the text.
  return ".app-shell, .onboarding-page { background-color: @surface; }\n"
         ".app-sidebar { background-color: " +
         sidebar +
         "; padding: 24px 12px 16px 12px; }\n"
         ".app-sidebar .sidebar-logo { margin: 0 12px 16px 12px; }\n"
         ".app-sidebar separator { margin: 0 8px 12px 8px; }\n"
         "button.sidebar-item { background: transparent; border: none; box-shadow: none;"
         " border-radius: 14px; padding: 12px 16px; margin-bottom: 4px; color: @on_surface_variant; }\n"
         "button.sidebar-item:hover { background-color: alpha(@on_surface, 0.06); }\n"
         "button.sidebar-item:focus, button.duration-option:focus { -gtk-outline-radius: 14px; }\n"
         "button.sidebar-item label { font-size: 15px; color: inherit; }\n"
         "button.sidebar-item.selected, button.sidebar-item.selected:hover { background-color: " +
         highlight + "; color: " + accent +
         "; }\n"
         "button.sidebar-item.selected label { font-weight: bold; }\n"
         ".page-placeholder { color: @on_surface_variant; }\n"
         ".onboarding-title { font-weight: bold; }\n"
         // The tiles and the start button get their height from the page; the generic button
         // padding and minimum size would add to it.
         "button.duration-option { min-height: 0; min-width: 0; border-radius: 14px; padding: 0 12px;"
         " background-color: @surface_container_low; border: 1px solid @outline_variant; color: @on_surface; "
         "}\n"
         "button.duration-option.selected { background-color: " +
         highlight + "; border: 2px solid " + accent + "; color: " + accent +
         "; }\n"
         "button.duration-option label { font-weight: bold; color: inherit; }\n"
         "button.onboarding-start { min-height: 0; min-width: 0; padding: 0 24px; border-radius: 999px; }\n";
}

void installShellStylesheet() {
  static std::once_flag once;
  // Passes the function itself, not a finished string, so the text can be built for either value
  // of the flag. Later calls return without effect.
  std::call_once(once, [] { installScreenStylesheet(shellStylesheet); });
}

}  // namespace melliwax
