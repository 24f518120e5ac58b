/*
 * Splits a count of seconds into minutes and seconds for two patterns that differ in padding the
 * minutes.
 */
#include "utils/countdown_text.h"

#include <algorithm>
#include <cstdio>

namespace melliwax {

namespace {

std::string format(const char* pattern, std::int64_t seconds) {
  // Negative counts show as zero.
  seconds = std::max<std::int64_t>(seconds, 0);
  char text[48];
  std::snprintf(text, sizeof text, pattern, static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace

// The width is a minimum: 6000 seconds give "100:00".
std::string countdownText(std::int64_t seconds) { return format("%02lld:%02lld", seconds); }

std::string shortCountdownText(std::int64_t seconds) { return format("%lld:%02lld", seconds); }

}  // namespace melliwax
