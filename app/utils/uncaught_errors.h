#pragma once

#include <exception>

namespace melliwax {

// Errors that escape a main-loop callback are logged (console and file log) and the program
// keeps running.
void installUncaughtErrorHandler();

// Reports an error that no caller waits for (a fire-and-forget call) the same way, and returns.
void reportUncaughtError(std::exception_ptr error);

}  // namespace melliwax
