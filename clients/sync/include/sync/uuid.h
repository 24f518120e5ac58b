#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace melliwax::sync {

using UuidBytes = std::array<std::uint8_t, 16>;

// Fills the bytes from the kernel's CSPRNG; throws std::system_error when it cannot.
void fillRandomBytes(std::uint8_t* bytes, std::size_t size);

// The canonical 36-character lowercase hyphenated form.
std::string formatUuid(const UuidBytes& bytes);

// A random UUID of version 4.
std::string randomUuid();

}  // namespace melliwax::sync
