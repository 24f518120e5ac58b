/*
 * Strips white space from both ends, stepping by character and not by byte, so multi-byte spaces
 * such as U+3000 count too.
 */
#include "utils/trimmed.h"

#include <glib.h>

#include <iterator>

#include <glibmm/ustring.h>

namespace melliwax {

std::string trimmed(const std::string& text) {
  const Glib::ustring characters(text);
  auto begin = characters.begin();
  auto end = characters.end();
  while (begin != end && g_unichar_isspace(*begin)) ++begin;
  while (end != begin && g_unichar_isspace(*std::prev(end))) --end;
  return Glib::ustring(begin, end).raw();
}

}  // namespace melliwax
