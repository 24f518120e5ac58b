#pragma once

#include <string>

namespace melliwax {

// Rules of the navigation shell's sidebar and the onboarding page, over the theme's named
// colours; the sidebar's own colours differ between light and dark.
std::string shellStylesheet(bool dark);
// Installed once, by the application root.
void installShellStylesheet();

}  // namespace melliwax
