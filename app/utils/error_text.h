#pragma once

#include <exception>
#include <string>

namespace melliwax {

// The message of an error, for logs and error screens.
std::string errorText(std::exception_ptr error);

}  // namespace melliwax
