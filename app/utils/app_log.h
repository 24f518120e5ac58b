#pragma once

#include <string_view>

namespace melliwax {

// One-line console message with the product prefix.
void appLog(std::string_view message);

}  // namespace melliwax
