#include "utils/app_log.h"

#include <iostream>

namespace melliwax {

// Prints straight to standard output, and std::endl flushes each line.
void appLog(std::string_view message) { std::cout << "[melliwax] " << message << std::endl; }

}  // namespace melliwax
