#pragma once

namespace melliwax {

// The platform's screen-idle inhibition: on keeps the screen from dimming or locking.
class ScreenIdleInhibitor {
 public:
  virtual ~ScreenIdleInhibitor() = default;
  virtual void setInhibited(bool inhibited) = 0;
};

}  // namespace melliwax
