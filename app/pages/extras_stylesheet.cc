/*
 * Holds the CSS of several screens in one block and registers it once per process. Screens call
 * the installer as they are built, so none depends on another having been opened first.
 */
#include "pages/extras_stylesheet.h"

#include <mutex>

#include "theme/screen_stylesheet.h"

namespace melliwax {

namespace {

// The same in both palettes, in terms of the theme's named colours.
constexpr const char* kRules = R"css(
.prompt-title { color: @on_surface; font-weight: 700; }
.prompt-message { color: @on_surface_variant; }

.extras-page, .extras-page viewport { background-color: @surface; border: none; }
.extras-header { padding: 8px 12px; }
.extras-title { color: @on_surface; }
.extras-column { padding: 24px 24px 40px 24px; }
.extras-muted { color: @on_surface_variant; }
.extras-heading { color: @on_surface; margin-top: 8px; }
.extras-error { color: @error; }
.extras-counter { color: @on_surface_variant; }
.extras-challenge { color: @on_surface; font-weight: 700; }
.feedback-description { background-color: @surface_container_highest; border: 1px solid transparent;
                        border-radius: 14px; padding: 10px 14px; }
.feedback-description:hover { border-color: alpha(@outline, 0.6); }
.feedback-description.error { border-color: @error; box-shadow: inset 0 0 0 1px @error; }
.feedback-description scrolledwindow, .feedback-description viewport { background: none; border: none; }
.feedback-description textview, .feedback-description text { background-color: transparent; color: @on_surface;
                                                             caret-color: @primary; }
.about-name { color: @on_surface; font-weight: 800; }
.about-description { color: @on_surface; }
button.about-link { color: @primary; padding: 6px 10px; }
.about-rights { color: @on_surface_variant; margin-top: 24px; }
)css";

}  // namespace

// Callers may repeat this freely: the flag lets the first call register the rules and later ones
// return at once. If registering throws, the flag stays unset and the next call tries again.
void installExtrasStylesheet() {
  static std::once_flag once;
  // The bool is ignored because the rules name colours such as @on_surface instead of fixed
  // values, so the same text serves either case.
  std::call_once(once, [] { installScreenStylesheet([](bool) { return std::string(kRules); }); });
}

}  // namespace melliwax
