#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace melliwax::sync {

// A failure of the local database: opening, the key, a statement, a constraint or misuse of
// a transaction. `code` is SQLite's extended result code, or 0 when the failure is the
// client's own.
class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const std::string& message, int code = 0, int systemErrno = 0,
                         std::filesystem::path file = {})
      : std::runtime_error(message), code_(code), systemErrno_(systemErrno), file_(std::move(file)) {}

  int code() const { return code_; }
  // The errno of the system call that failed beneath SQLite (a full disk, a refused permission),
  // or 0 when none did.
  int systemErrno() const { return systemErrno_; }
  // The database file, when the failure is about opening one.
  const std::filesystem::path& file() const { return file_; }

 private:
  int code_;
  int systemErrno_;
  std::filesystem::path file_;
};

}  // namespace melliwax::sync
