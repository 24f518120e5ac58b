#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace melliwax {

// A small sum the user solves before sending feedback, which keeps automated submissions out
// without an account.
struct FeedbackChallenge {
  int left = 0;
  int right = 0;
  bool isAddition = true;

  // A uniform draw from 0 to bound inclusive.
  using RandomSource = std::function<std::uint32_t(std::uint32_t bound)>;

  // Half the time an addition of two numbers in 1..50, else a subtraction of a number in
  // 0..left from a number in 1..100, so the answer is never negative. From the system's
  // cryptographically secure random source unless another is given.
  static FeedbackChallenge generate();
  static FeedbackChallenge generate(const RandomSource& random);

  std::string expression() const;  // "12 + 7"
  int expectedAnswer() const { return isAddition ? left + right : left - right; }
  // Whether the answer, spaces around it allowed, is the integer expected.
  bool accepts(const std::string& answer) const;

  bool operator==(const FeedbackChallenge&) const = default;
};

}  // namespace melliwax
