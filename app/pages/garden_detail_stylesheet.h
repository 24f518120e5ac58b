#pragma once

#include <cstdint>
#include <string>

namespace melliwax {

// The green of completed flowers and harvests, and the honey of open flowers and duration pills.
std::uint32_t gardenDoneColor(bool dark);
std::uint32_t gardenHoneyColor(bool dark);

// The rules of the garden detail page, its flower cards, harvest lists and the harvest
// assignment sheet, in a provider of their own above the theme's; they follow the light or dark
// palette. Installed once, by the first widget that needs them.
std::string gardenDetailStylesheet(bool dark);
void installGardenDetailStylesheet();

}  // namespace melliwax
