/*
 * Collects bytes in partial_ until a newline completes the line.
 */
#include "line_framer.h"

#include <utility>

namespace melliwax::sync {

void LineFramer::feed(std::string_view bytes) {
  for (;;) {
    const auto end = bytes.find('\n');
    if (end == std::string_view::npos) break;
    partial_.append(bytes.substr(0, end));
    // Feeding "ab" and then "c\nd" emits "abc" and keeps "d". The exchange empties partial_ before
    // onLine_ runs.
    emit(std::exchange(partial_, {}));
    bytes.remove_prefix(end + 1);
  }
  partial_.append(bytes);
}

void LineFramer::finish() { emit(std::exchange(partial_, {})); }

void LineFramer::emit(std::string line) {
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return;
  const auto last = line.find_last_not_of(" \t\r");
  onLine_(line.substr(first, last - first + 1));
}

}  // namespace melliwax::sync
