#pragma once

#include <string>

namespace melliwax {

// The rules of the timer page, its settings sheet and the daily goal card. They sit in a
// provider of their own on the default screen, above the theme's, refer to the theme's named
// colours and follow the light or dark palette. Installed once, by the first page that needs them.
std::string timerStylesheet(bool dark);
void installTimerStylesheet();

}  // namespace melliwax
