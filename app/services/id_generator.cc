/*
 * Builds identifiers that lead with the creation time in milliseconds, so their text sorts by
 * time; the other bytes are random apart from the version and variant bits.
 */
#include "services/id_generator.h"

#include "sync/uuid.h"

namespace melliwax {

std::string newUuid() { return newUuid(std::chrono::system_clock::now()); }

std::string newUuid(std::chrono::system_clock::time_point time) {
  sync::UuidBytes bytes{};
  sync::fillRandomBytes(bytes.data() + 6, bytes.size() - 6);
  const auto millis = static_cast<std::uint64_t>(
      std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count());
  // Big-endian: byte 0 takes bits 40 to 47, byte 5 the lowest eight.
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<std::uint8_t>(millis >> (8 * (5 - i)));
  bytes[6] = (bytes[6] & 0x0F) | 0x70;  // version 7
  bytes[8] = (bytes[8] & 0x3F) | 0x80;  // variant 10
  return sync::formatUuid(bytes);
}

}  // namespace melliwax
