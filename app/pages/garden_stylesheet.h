#pragma once

#include <string>

namespace melliwax {

// The rules of the garden page and the planting page, in a provider of their own above the
// theme's, following the light or dark palette. Installed once, by the first page that needs them.
std::string gardenStylesheet(bool dark);
void installGardenStylesheet();

}  // namespace melliwax
