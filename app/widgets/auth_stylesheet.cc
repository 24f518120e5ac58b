/*
 * Keeps the look of the account widgets in one constant text and installs it once per process.
 * Colours refer to names that the theme defines, so the same text serves light and dark. Changing
 * states are expressed through classes that the widgets add and remove, such as "focused" and
 * "error" on a field's box. The error rules stand after the focused ones with equal specificity,
 * so a field that has both classes is drawn in the error colour.
 */
#include "widgets/auth_stylesheet.h"

#include <mutex>

#include "theme/screen_stylesheet.h"

namespace melliwax {

namespace {

// The same in both palettes, in terms of the theme's named colours.
constexpr const char* kRules = R"css(
.auth-page, .auth-page viewport { background-color: @surface; border: none; }
.auth-top-bar { padding: 8px 12px; min-height: 48px; }
.auth-top-bar label.auth-brand { color: @on_surface; font-weight: 800; letter-spacing: 0.4px; }
.auth-column { padding: 12px 24px 40px 24px; }
label.auth-title { color: @on_surface; font-weight: 700; margin-top: 18px; }
label.auth-subtitle { color: @on_surface_variant; margin-top: 6px; margin-bottom: 24px; }
.auth-card {
  background-color: @surface_container_low;
  border: 1px solid alpha(@outline_variant, 0.8);
  border-radius: 24px;
  padding: 24px 20px 20px 20px;
}

.auth-field {
  background-color: @surface_container_highest;
  border: 1px solid alpha(@outline, 0.55);
  border-radius: 14px;
  padding: 6px 6px 6px 14px;
  min-height: 44px;
  transition: border-color 150ms ease-out, box-shadow 150ms ease-out;
}
.auth-field.focused { border-color: @primary; box-shadow: inset 0 0 0 1px @primary; }
.auth-field.error { border-color: @error; box-shadow: inset 0 0 0 1px @error; }
.auth-field:disabled { background-color: alpha(@on_surface, 0.06); border-color: alpha(@on_surface, 0.12); }
.auth-field entry, .auth-field entry:focus, .auth-field entry:hover, .auth-field entry:disabled {
  background: none;
  border: none;
  box-shadow: none;
  padding: 0;
  min-height: 24px;
}
.auth-field label.auth-field-label { color: @on_surface_variant; font-size: 12px; font-weight: 500; }
.auth-field.focused label.auth-field-label { color: @primary; }
.auth-field.error label.auth-field-label { color: @error; }
.auth-field .auth-field-icon { color: @on_surface_variant; }
.auth-field.focused .auth-field-icon { color: @primary; }
.auth-field.error .auth-field-icon { color: @error; }
label.auth-field-error { color: @error; margin: 4px 14px 0 14px; }
button.auth-eye { padding: 6px; min-width: 0; min-height: 0; color: @on_surface_variant; }
button.auth-eye:hover { color: @on_surface; }

/* 46 inside the 1-pixel borders: 48 in all */
button.auth-submit { min-height: 46px; padding-top: 0; padding-bottom: 0; border-radius: 999px; }
button.auth-submit label { font-size: 15px; }

.auth-banner {
  background-color: @error_container;
  border: 1px solid alpha(@error, 0.35);
  border-radius: 14px;
  padding: 12px 14px;
}
.auth-banner label, .auth-banner .auth-banner-icon { color: @on_error_container; }
/* Centred on the first line of the message (24 high) */
.auth-banner .auth-banner-icon { margin-top: 2px; }

label.auth-code-hint { color: @primary; margin: 0 14px; }
label.auth-hint { color: @on_surface_variant; }
button.auth-link-button { padding: 6px 10px; }

label.auth-legal { color: @on_surface_variant; }
label.auth-legal link, label.auth-legal link:visited, label.auth-legal link:hover { color: @primary; }
)css";

}  // namespace

std::string authStylesheet() { return kRules; }

// Widgets call this at the start of their constructors, so no page has to remember it. The first
// call installs the rules and later ones return at once: a page with a scaffold, two fields and a
// submit button makes four calls and one installation.
void installAuthStylesheet() {
  static std::once_flag once;
  // The callback ignores its argument because the text does not vary. If the installation throws,
  // call_once leaves the flag unset and the next widget tries again.
  std::call_once(once, [] { installScreenStylesheet([](bool) { return authStylesheet(); }); });
}

}  // namespace melliwax
