/*
 * Turns two kinds of JSON value into integers and throws ProtocolError for whatever does not fit,
 * so a caller gets a number in range or an exception.
 */
#include "protocol_values.h"

#include <charconv>
#include <cmath>

namespace melliwax::sync {

std::int64_t parseOpId(const nlohmann::json& value) {
  if (!value.is_string()) throw ProtocolError("an op id is not a text");
  const auto& text = value.get_ref<const std::string&>();
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The end check refuses trailing characters, as in "12x"; an empty text or a number beyond 64
  // bits sets `error`.
  if (error != std::errc() || end != text.data() + text.size() || id < 0) {
    throw ProtocolError("an op id is not a decimal integer: " + text);
  }
  return id;
}

std::uint32_t parseChecksum(const nlohmann::json& value) {
  std::int64_t number = 0;
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() > 0xffffffffULL) throw ProtocolError("a checksum is out of range");
    number = static_cast<std::int64_t>(value.get<std::uint64_t>());
  } else if (value.is_number_integer()) {
    number = value.get<std::int64_t>();
  } else if (value.is_number_float()) {
    const double real = value.get<double>();
    // NaN is refused here too, and the range is checked before the cast, which is undefined for a
    // double beyond int64.
    if (std::trunc(real) != real || std::abs(real) > 4294967295.0) {
      throw ProtocolError("a checksum is not a whole 32-bit number");
    }
    number = static_cast<std::int64_t>(real);
  } else {
    throw ProtocolError("a checksum is not a number");
  }
  if (number < -2147483648LL || number > 4294967295LL) throw ProtocolError("a checksum is out of range");
  // Wraps modulo 2^32: -1 becomes 4294967295.
  return static_cast<std::uint32_t>(number);
}

}  // namespace melliwax::sync
