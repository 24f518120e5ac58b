#pragma once

#include <filesystem>
#include <map>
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
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool readOnly() const;
  const std::string& sql() const { return sql_; }
  // Makes it ready to be bound and run again, its arguments released.
  void reset() noexcept;
  // Binds every placeholder; the number of arguments must match the statement's.
  void bind(const SqlArgs& args);
  // Runs the statement to its end and hands each row it yields to `visit`.
  void run(const RowVisitor& visit);

 private:
  // Reads one column of the current row into `value`.
  void readColumn(int column, SqlValue& value) const;
  [[noreturn]] void fail(const std::string& what) const;

  struct Finalize {
    void operator()(sqlite3_stmt* statement) const;
  };

  sqlite3* db_;
  // Owned from the moment it is prepared, so that a statement refused by the constructor is
  // finalized too: an unfinalized statement keeps its connection open past its close.
  std::unique_ptr<sqlite3_stmt, Finalize> statement_;
  std::string sql_;
};

// A connection to the encrypted file with the key applied.
class SqliteConnection {
 public:
  // The cipher settings every file of this client is written with (those of SQLCipher 3.4,
  // which made the first files). They are set on every connection rather than left to the
  // library, whose defaults change between releases and would make existing files unreadable.
  static constexpr int kCipherPageSize = 1024;
  static constexpr int kKdfIterations = 64000;

  // Opens the file, creating it (for its owner only) when missing. Failures carry SQLite's
  // extended result code: SQLITE_NOTADB only when the key does not open the file's first page
  // (a wrong key or not a database at all), SQLITE_CORRUPT for a damaged file.
  static std::unique_ptr<SqliteConnection> open(const std::filesystem::path& file, std::string_view key);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  sqlite3* handle() const { return db_; }
  bool inTransaction() const;

  // Runs one statement with arguments and returns its rows.
  std::vector<Row> query(std::string_view sql, const SqlArgs& args = {});
  // Runs one statement without arguments, again and again while another connection's lock
  // refuses it, for as long as the busy timeout. For a statement that takes a write lock after
  // a read lock, which SQLite refuses at once rather than wait for (two connections waiting
  // so could wait for each other).
  std::vector<Row> untilUnlocked(std::string_view sql);
  // A prepared statement of `sql`: one kept from an earlier run of the same text when there is
  // one, else a new one. The client runs a few texts thousands of times while it applies a
  // download, and preparing one (its triggers included) costs more than running it. A
  // statement is out until it is handed back with `reuse`, so a run inside another run of the
  // same text gets a statement of its own.
  std::unique_ptr<Statement> prepare(std::string_view sql);
  void reuse(std::unique_ptr<Statement> statement) noexcept;
  // Runs a fixed script of the client's own (no arguments, several statements allowed).
  void script(const std::string& sql);
  // Ends an open transaction after a failure; a failure of the rollback itself is dropped so
  // that the original error is the one reported.
  void rollbackQuietly() noexcept;

 private:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}

  sqlite3* db_;
  std::map<std::string, std::unique_ptr<Statement>, std::less<>> idle_;
};

}  // namespace melliwax::sync
