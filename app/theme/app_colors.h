#pragma once

#include "theme/color_scheme.h"

namespace melliwax {

// The light scheme.
struct AppColors {
  static const ColorScheme& scheme();
};

}  // namespace melliwax
