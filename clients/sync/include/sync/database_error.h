#pragma once

#include <stdexcept>
#include <string>

namespace melliwax::sync {

// A failure of the local database: opening, the key, a statement, a constraint or misuse of
// a transaction. `code` is SQLite's extended result code, or 0 when the failure is the
// client's own.
class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const std::string& message, int code = 0)
      : std::runtime_error(message), code_(code) {}

  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace melliwax::sync
