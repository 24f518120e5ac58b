/*
 * Makes random UUID text: sixteen bytes come from the system's random source, the version and
 * variant bits are forced into two of them, and the result is printed as lowercase hex.
 */
#include "sync/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace melliwax::sync {

void fillRandomBytes(std::uint8_t* bytes, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = getrandom(bytes + filled, size - filled, 0);
    if (got < 0) {
      // A signal before any byte arrived is no failure, so the call is repeated with the count
      // unchanged.
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(got);
  }
}

std::string formatUuid(const UuidBytes& b) {
  // 32 hex digits, 4 hyphens and the terminating NUL make 37.
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

std::string randomUuid() {
  UuidBytes bytes{};
  fillRandomBytes(bytes.data(), bytes.size());
  bytes[6] = (bytes[6] & 0x0F) | 0x40;  // version 4
  bytes[8] = (bytes[8] & 0x3F) | 0x80;  // variant 10
  return formatUuid(bytes);
}

}  // namespace melliwax::sync
