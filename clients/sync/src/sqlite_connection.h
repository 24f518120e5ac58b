#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sync/sql_quote.h"
#include "sync/sql_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace melliwax::sync {

// One prepared statement of a connection.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool readOnly() const;
  // Binds every placeholder; the number of arguments must match the statement's.
  void bind(const SqlArgs& args);
  // Runs the statement to its end and hands each row it yields to `visit`.
  void run(const RowVisitor& visit);

 private:
  // Reads one column of the current row into `value`.
  void readColumn(int column, SqlValue& value) const;
  [[noreturn]] void fail(const std::string& what) const;

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
  std::string sql_;
};

// A connection to the encrypted file with the key applied.
class SqliteConnection {
 public:
  static std::unique_ptr<SqliteConnection> open(const std::filesystem::path& file, std::string_view key);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  sqlite3* handle() const { return db_; }
  bool inTransaction() const;

  // Runs one statement with arguments and returns its rows.
  std::vector<Row> query(std::string_view sql, const SqlArgs& args = {});
  // Runs a fixed script of the client's own (no arguments, several statements allowed).
  void script(const std::string& sql);
  // Ends an open transaction after a failure; a failure of the rollback itself is dropped so
  // that the original error is the one reported.
  void rollbackQuietly() noexcept;

 private:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}

  sqlite3* db_;
};

}  // namespace melliwax::sync
