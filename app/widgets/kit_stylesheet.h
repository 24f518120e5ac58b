#pragma once

#include <string>

#include "theme/color_scheme.h"

namespace melliwax {

// The part of a theme's stylesheet that styles the UI kit's own pieces (sheets, dialogs,
// snackbars, chips, drag handles); the theme appends it to its stylesheet.
std::string kitStylesheet(const ColorScheme& scheme);

}  // namespace melliwax
