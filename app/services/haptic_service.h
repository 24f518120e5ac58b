#pragma once

namespace melliwax {

// Tactile feedback at the end of an interval or a break; a desktop has none to give.
class HapticService {
 public:
  static HapticService& instance();

  void completionFeedback() {}
};

}  // namespace melliwax
