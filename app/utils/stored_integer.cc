/*
 * Parses the whole string as a signed 64-bit decimal, handling the sign apart from the digits.
 */
#include "utils/stored_integer.h"

#include <charconv>
#include <limits>

namespace melliwax {

std::optional<long long> parseStoredInteger(const std::string& text) {
  constexpr char kSpace[] = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string::npos) return std::nullopt;
  const auto last = text.find_last_not_of(kSpace);
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  const bool negative = *begin == '-';
  // std::from_chars takes no plus sign, and no minus for an unsigned type, so the sign is skipped
  // by hand.
  if (*begin == '+' || *begin == '-') ++begin;
  if (begin == end || *begin == '+' || *begin == '-') return std::nullopt;
  unsigned long long magnitude = 0;
  const auto [stop, error] = std::from_chars(begin, end, magnitude);
  if (error != std::errc() || stop != end) return std::nullopt;
  constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  if (negative) {
    // The negative side reaches one further: -9223372036854775808 is valid, but its magnitude does
    // not fit long long, so min() is returned directly.
    if (magnitude > kMax + 1) return std::nullopt;
    return magnitude == kMax + 1 ? std::numeric_limits<long long>::min() : -static_cast<long long>(magnitude);
  }
  if (magnitude > kMax) return std::nullopt;
  return static_cast<long long>(magnitude);
}

}  // namespace melliwax
