#pragma once

#include <chrono>
#include <string>

namespace melliwax {

// A new time-ordered identifier: a UUID of version 7 (RFC 9562) in its canonical
// 36-character lowercase hyphenated form, its random part from the kernel's CSPRNG.
std::string newUuid();
// The same for a given creation time (its Unix milliseconds lead the identifier).
std::string newUuid(std::chrono::system_clock::time_point time);

}  // namespace melliwax
