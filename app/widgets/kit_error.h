#pragma once

#include <stdexcept>

namespace melliwax {

// A UI kit call that cannot work where it was made (no host above the widget, a widget that
// is not laid out, an encoder failure).
class KitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace melliwax
