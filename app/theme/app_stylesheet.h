#pragma once

#include <string>

#include "theme/color_scheme.h"

namespace melliwax {

// The named colours of a scheme (@define-color for every role) followed by the rules for standard
// GTK widgets and the generic classes.
std::string appStylesheet(const ColorScheme& scheme, bool dark);

}  // namespace melliwax
