/*
 * Writes errors that nobody caught to the console and the file log, whether they come through
 * glibmm's exception hook or from a direct call.
 */
#include "utils/uncaught_errors.h"

#include <glibmm/exceptionhandler.h>

#include <iostream>

#include "utils/app_file_log.h"
#include "utils/error_text.h"

namespace melliwax {

namespace {

// Works only while an exception is being handled, which is when glibmm calls its handlers.
void logUncaughtError() { reportUncaughtError(std::current_exception()); }

}  // namespace

void reportUncaughtError(std::exception_ptr error) {
  const std::string text = errorText(error);
  std::cerr << "Unhandled exception: " << text << std::endl;
  appFileLogger().error("Unhandled exception", text);
}

void installUncaughtErrorHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  Glib::add_exception_handler(sigc::ptr_fun(&logUncaughtError));
}

}  // namespace melliwax
