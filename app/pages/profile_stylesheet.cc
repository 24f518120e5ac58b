/*
 * Keeps the CSS of the profile page and its dialogs as one string and passes it to the theme's
 * stylesheet code through a callback. Colours are written as theme names such as @surface and
 * @primary, so the text itself holds no palette values.
 */
#include "pages/profile_stylesheet.h"

#include <mutex>

#include "theme/screen_stylesheet.h"

namespace melliwax {

namespace {

// The same in both palettes, in terms of the theme's named colours.
constexpr const char* kRules = R"css(
.profile-page, .profile-page viewport { background-color: @surface; border: none; }
.profile-column { padding: 32px 24px 40px 24px; }

.profile-card { padding: 28px 24px 24px 24px; }
.profile-card label.profile-name { color: @on_surface; }
.profile-muted { color: @on_surface_variant; }
button.profile-sign-in {
  background-image: none;
  background-color: @primary;
  border: none;
  box-shadow: none;
  border-radius: 24px;
  min-height: 44px;
  margin-top: 4px;
}
button.profile-sign-in:hover { background-color: mix(@primary, @on_primary, 0.08); }
button.profile-sign-in label { color: @on_primary; font-weight: 600; }
button.profile-log-out { padding: 10px 24px; border-radius: 20px; }
button.profile-log-out label { color: @error; font-weight: 600; }
button.profile-log-out:hover { background-color: alpha(@error, 0.08); }

.profile-section { padding: 16px 8px 8px 8px; }
.profile-section label.profile-section-title { color: @on_surface; font-weight: 700; margin: 0 12px 10px 12px; }
.profile-section separator.profile-divider { background-color: alpha(@outline_variant, 0.6); margin: 0 12px; }

button.profile-row {
  padding: 12px;
  border-radius: 14px;
  border: none;
  color: @on_surface;
}
button.profile-row:hover { background-color: alpha(@on_surface, 0.05); }
button.profile-row:active { background-color: alpha(@on_surface, 0.09); }
.profile-row label.profile-row-title { color: @on_surface; font-weight: 500; }
.profile-row label.profile-row-title.profile-muted { color: @on_surface_variant; }
.profile-indicator, .profile-indicator label { color: @on_surface_variant; }

.profile-choice-list { margin: 0 -12px; }
button.radio.profile-choice { padding: 10px 12px; border-radius: 12px; color: @on_surface; }
button.radio.profile-choice:hover { background-color: alpha(@on_surface, 0.05); }
button.radio.profile-choice:checked { background-color: alpha(@primary, 0.10); }
button.radio.profile-choice label { color: @on_surface; }
.profile-choice-mark { color: @on_surface_variant; }
button.radio.profile-choice:checked .profile-choice-mark { color: @primary; }
.profile-goal-chips { margin-top: 4px; }
)css";

}  // namespace

// Can be called for each new page: after the first successful call, later ones return without
// installing anything.
void installProfileStylesheet() {
  // Static, so that every call shares one flag; a plain local would be new each time and the rules
  // would be installed again.
  static std::once_flag once;
  // The callback captures nothing and ignores its bool, so it can be kept after this call and
  // gives the same text for either value. If the install throws, call_once leaves the flag unset
  // and the next call tries again.
  std::call_once(once, [] { installScreenStylesheet([](bool) { return std::string(kRules); }); });
}

}  // namespace melliwax
