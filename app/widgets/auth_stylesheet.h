#pragma once

#include <string>

namespace melliwax {

// The rules of the account pages and their blocks (scaffold, fields, submit button, banner,
// legal notice), in a provider of their own above the theme's. Installed once, by the first
// block that needs them.
std::string authStylesheet();
void installAuthStylesheet();

}  // namespace melliwax
