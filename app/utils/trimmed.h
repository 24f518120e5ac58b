#pragma once

#include <string>

namespace melliwax {

// The text without white space at either end (Unicode white space, as a user types it).
std::string trimmed(const std::string& text);

}  // namespace melliwax
