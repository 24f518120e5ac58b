#pragma once

#include <optional>
#include <string>

namespace melliwax {

// A stored decimal integer: optional sign, digits, surrounding white space allowed; none for
// anything else, including values past the 64-bit range.
std::optional<long long> parseStoredInteger(const std::string& text);

}  // namespace melliwax
