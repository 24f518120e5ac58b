#pragma once

namespace melliwax {

// Errors that escape a main-loop callback are logged (console and file log) and the program
// keeps running.
void installUncaughtErrorHandler();

}  // namespace melliwax
