#pragma once

#include <string>

namespace melliwax {

// The rules of the storage page and the weekly report. They sit in a provider of their own on
// the default screen, follow the light or dark palette and are installed once, by the first
// page that needs them.
std::string storageStylesheet(bool dark);
void installStorageStylesheet();

}  // namespace melliwax
