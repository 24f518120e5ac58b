#pragma once

#include <exception>
#include <utility>

#include "utils/uncaught_errors.h"

namespace melliwax {

// Runs a call whose caller does not wait for it: its error is reported as an uncaught
// asynchronous error, and the caller goes on.
template <typename Call>
void unawaited(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (...) {
    reportUncaughtError(std::current_exception());
  }
}

}  // namespace melliwax
