#pragma once

#include <string>

namespace melliwax {

// The rules of the flower list and flower edit pages and the date sheet, in a provider of their
// own above the theme's; installed once, by the first page that needs them.
std::string flowerStylesheet(bool dark);
void installFlowerStylesheet();

}  // namespace melliwax
