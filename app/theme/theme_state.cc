/*
 * Holds the process-wide dark flag and announces each flip.
 */
#include "theme/theme_state.h"

#include "theme/app_colors.h"
#include "theme/app_dark_colors.h"

namespace melliwax {

namespace {
bool darkInUse = false;
}

bool isDark() { return darkInUse; }

void setIsDark(bool dark) {
  if (dark == darkInUse) return;
  // Stored before the signal, so handlers that call isDark() or activeColorScheme() already get
  // the new palette.
  darkInUse = dark;
  signalThemeChanged().emit();
}

const ColorScheme& activeColorScheme() { return darkInUse ? AppDarkColors::scheme() : AppColors::scheme(); }

sigc::signal<void()>& signalThemeChanged() {
  static sigc::signal<void()> changed;
  return changed;
}

}  // namespace melliwax
