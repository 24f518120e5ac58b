#pragma once

#include <string>

namespace melliwax {

// The rules of the full-screen focus and break views. Their look is the same in both themes,
// so the rules sit in a provider of their own on the default screen, above the theme's, and
// are installed once, by the first view that needs them.
std::string focusStylesheet();
void installFocusStylesheet();

}  // namespace melliwax
