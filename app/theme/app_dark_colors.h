#pragma once

#include "theme/color_scheme.h"

namespace melliwax {

// The dark scheme.
struct AppDarkColors {
  static const ColorScheme& scheme();
};

}  // namespace melliwax
