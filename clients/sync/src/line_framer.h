#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace melliwax::sync {

// Cuts a byte stream into lines at '\n', whatever the chunks it arrives in: a chunk may hold
// several lines or a part of one (even a part of one UTF-8 character). Lines are handed on
// trimmed of surrounding whitespace; empty ones are skipped.
class LineFramer {
 public:
  explicit LineFramer(std::function<void(std::string line)> onLine) : onLine_(std::move(onLine)) {}

  void feed(std::string_view bytes);
  // The stream ended cleanly: a last line without its '\n' still counts.
  void finish();
  // Bytes of an unfinished line.
  bool holdsPartialLine() const { return !partial_.empty(); }

 private:
  void emit(std::string line);

  std::function<void(std::string)> onLine_;
  std::string partial_;
};

}  // namespace melliwax::sync
