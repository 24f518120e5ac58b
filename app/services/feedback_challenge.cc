/*
 * Makes a small sum, shows it as text and checks a typed answer against it. generate() takes its
 * numbers from the given source, so a scripted source yields a predictable challenge.
 */
#include "services/feedback_challenge.h"

#include <sys/random.h>

#include <charconv>

namespace melliwax {

namespace {

// GLib's random numbers are not meant for secrets; the kernel's are.
std::uint32_t secureUniform(std::uint32_t bound) {
  std::uint32_t value = 0;
  // Rejection sampling keeps every number in 0..bound equally likely.
  const std::uint64_t range = static_cast<std::uint64_t>(bound) + 1;
  // The largest multiple of range that fits in 32 bits: for bound 49, range is 50 and limit
  // 4294967250, so the top 46 values are drawn again.
  const std::uint64_t limit = (std::uint64_t{1} << 32) / range * range;
  do {
    if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) continue;
  } while (value >= limit);
  return static_cast<std::uint32_t>(value % range);
}

std::string trimmedSpaces(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\n\r\f\v");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\n\r\f\v");
  return text.substr(first, last - first + 1);
}

}  // namespace

FeedbackChallenge FeedbackChallenge::generate() { return generate(&secureUniform); }

FeedbackChallenge FeedbackChallenge::generate(const RandomSource& random) {
  if (random(1) == 0) {
    // Braced initialisers are evaluated left to right, so the left number is drawn first.
    return {static_cast<int>(random(49)) + 1, static_cast<int>(random(49)) + 1, true};
  }
  const int left = static_cast<int>(random(99)) + 1;
  return {left, static_cast<int>(random(static_cast<std::uint32_t>(left))), false};
}

std::string FeedbackChallenge::expression() const {
  return std::to_string(left) + (isAddition ? " + " : " - ") + std::to_string(right);
}

bool FeedbackChallenge::accepts(const std::string& answer) const {
  std::string number = trimmedSpaces(answer);
  // from_chars reads a minus but no plus, so one plus is removed; "+-5" keeps its plus and fails.
  if (number.size() > 1 && number[0] == '+' && number[1] != '-') number.erase(0, 1);
  int value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The whole text has to be consumed: "12a" stops at the letter and is refused.
  return !number.empty() && error == std::errc() && end == number.data() + number.size() &&
         value == expectedAnswer();
}

}  // namespace melliwax
