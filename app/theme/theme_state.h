#pragma once

#include <sigc++/sigc++.h>

#include "theme/color_scheme.h"

namespace melliwax {

// True while the dark palette is in use. The root sets it whenever the theme mode changes;
// screen parts that pick colours by hand read it.
bool isDark();
void setIsDark(bool dark);

// The scheme that goes with isDark().
const ColorScheme& activeColorScheme();

// Emitted after isDark() changed, so drawings can repaint.
sigc::signal<void()>& signalThemeChanged();

}  // namespace melliwax
