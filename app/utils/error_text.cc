/*
 * Turns a captured exception into text by rethrowing it and catching by type.
 */
#include "utils/error_text.h"

#include <glibmm/error.h>

namespace melliwax {

std::string errorText(std::exception_ptr error) {
  // Rethrowing a null pointer is undefined, so it is answered first.
  if (!error) return "no error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const Glib::Error& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace melliwax
