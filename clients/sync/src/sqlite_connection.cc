#include "sqlite_connection.h"

#include <algorithm>
#include <chrono>
#include <thread>

// The key functions of SQLCipher are declared only for codec builds.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "owner_only_file.h"
#include "sync/database_error.h"

namespace melliwax::sync {

namespace {

constexpr int kBusyTimeoutMs = 30000;

// Set after the key and before the first read: they decide how the file is read, and a
// setting made later is ignored.
const std::string kCipherSettings[][2] = {
    {"cipher_page_size", std::to_string(SqliteConnection::kCipherPageSize)},
    {"kdf_iter", std::to_string(SqliteConnection::kKdfIterations)},
    {"cipher_use_hmac", "1"},
    // Known only to SQLCipher 4 and later, which default to SHA-512; SQLCipher 3 ignores them
    // and has only SHA-1.
    {"cipher_hmac_algorithm", "HMAC_SHA1"},
    {"cipher_kdf_algorithm", "PBKDF2_HMAC_SHA1"},
};

std::uintmax_t sizeOf(const std::filesystem::path& file) {
  std::error_code missing;
  const auto size = std::filesystem::file_size(file, missing);
  return missing ? 0 : size;
}

// True when the rest of a text holds no statement (only whitespace, semicolons or comments).
bool holdsNoStatement(sqlite3* db, const char* rest, const char* end) {
  sqlite3_stmt* next = nullptr;
  const int rc = sqlite3_prepare_v2(db, rest, static_cast<int>(end - rest), &next, nullptr);
  sqlite3_finalize(next);
  return rc == SQLITE_OK && next == nullptr;
}

}  // namespace

void Statement::Finalize::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db), sql_(sql) {
  const char* tail = nullptr;
  sqlite3_stmt* prepared = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql_.data(), static_cast<int>(sql_.size()), &prepared, &tail);
  statement_.reset(prepared);
  if (rc != SQLITE_OK) fail("cannot prepare");
  if (statement_ == nullptr) throw DatabaseError("empty SQL statement");
  // One call runs one statement, so an argument can never smuggle in a second one.
  if (!holdsNoStatement(db_, tail, sql_.data() + sql_.size())) {
    throw DatabaseError("more than one SQL statement in: " + sql_);
  }
}

void Statement::reset() noexcept {
  // Its result repeats the failure of the last run, which that run has reported already.
  sqlite3_reset(statement_.get());
  sqlite3_clear_bindings(statement_.get());
}

bool Statement::readOnly() const { return sqlite3_stmt_readonly(statement_.get()) != 0; }

void Statement::bind(const SqlArgs& args) {
  const int expected = sqlite3_bind_parameter_count(statement_.get());
  if (static_cast<int>(args.size()) != expected) {
    throw DatabaseError("expected " + std::to_string(expected) + " arguments, got " +
                        std::to_string(args.size()) + " for: " + sql_);
  }
  for (int i = 0; i < expected; ++i) {
    const SqlValue& value = args[i];
    int rc = SQLITE_OK;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
      rc = sqlite3_bind_int64(statement_.get(), i + 1, *integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
      rc = sqlite3_bind_double(statement_.get(), i + 1, *real);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      rc = sqlite3_bind_text64(statement_.get(), i + 1, text->data(), text->size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
    } else {
      rc = sqlite3_bind_null(statement_.get(), i + 1);
    }
    if (rc != SQLITE_OK) fail("cannot bind argument " + std::to_string(i + 1));
  }
}

void Statement::run(const RowVisitor& visit) {
  // One row is refilled for every result row: its column names are made once, and a text
  // reuses the storage of the text the column held in the row before. A name that occurs
  // twice in the result has one place, holding the later column's value.
  Row row;
  const int columns = sqlite3_column_count(statement_.get());
  std::vector<std::size_t> places;
  places.reserve(columns);
  for (int i = 0; i < columns; ++i) {
    const std::string_view name = sqlite3_column_name(statement_.get(), i);
    const auto earlier =
        std::find_if(row.begin(), row.end(), [name](const auto& entry) { return entry.first == name; });
    places.push_back(static_cast<std::size_t>(earlier - row.begin()));
    if (earlier == row.end()) row.append(std::string(name), nullptr);
  }
  for (;;) {
    const int rc = sqlite3_step(statement_.get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) fail("statement failed");
    for (int i = 0; i < columns; ++i) readColumn(i, row.valueAt(places[i]));
    visit(row);
  }
}

void Statement::readColumn(int column, SqlValue& value) const {
  switch (sqlite3_column_type(statement_.get(), column)) {
    case SQLITE_INTEGER:
      value = static_cast<std::int64_t>(sqlite3_column_int64(statement_.get(), column));
      break;
    case SQLITE_FLOAT:
      value = sqlite3_column_double(statement_.get(), column);
      break;
    case SQLITE_NULL:
      value = nullptr;
      break;
    default: {
      // Text, and blobs (which the schema never stores) as their bytes.
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_.get(), column));
      const std::string_view text =
          bytes == nullptr ? std::string_view()
                           : std::string_view(bytes, sqlite3_column_bytes(statement_.get(), column));
      if (auto* held = std::get_if<std::string>(&value)) {
        held->assign(text);
      } else {
        value.emplace<std::string>(text);
      }
    }
  }
}

void Statement::fail(const std::string& what) const {
  throw DatabaseError(what + ": " + sqlite3_errmsg(db_) + " (in: " + sql_ + ")",
                      sqlite3_extended_errcode(db_), sqlite3_system_errno(db_));
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(const std::filesystem::path& file,
                                                         std::string_view key) {
  const std::string name = file.string();
  // SQLite takes an empty file for a new database and deletes the write-ahead log beside it. A
  // log with content beside an empty file is what is left of a database whose file was cut;
  // it is kept for whoever rescues it.
  if (sizeOf(file) == 0 && sizeOf(name + "-wal") > 0) {
    throw DatabaseError("database " + name + " is empty but its write-ahead log is not (damaged)",
                        SQLITE_CORRUPT, 0, file);
  }
  if (!std::filesystem::exists(file)) createOwnerOnlyFile(file);
  sqlite3* db = nullptr;
  // A connection is used by one thread only (the client runs everything on its caller's
  // thread), so SQLite need not lock it on every call: with a lock, reading the columns of
  // a large result cost more than stepping through it.
  const int rc = sqlite3_open_v2(file.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<SqliteConnection> connection(new SqliteConnection(db));
  if (rc != SQLITE_OK) {
    throw DatabaseError("cannot open database " + name + ": " + sqlite3_errstr(rc), rc,
                        db == nullptr ? 0 : sqlite3_system_errno(db), file);
  }
  sqlite3_extended_result_codes(db, 1);
  // Before the first read: another start may be making this very file, and its lock must be
  // waited for rather than taken for a file that cannot be read.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // The key goes through the API, never through SQL text, so it is never quoted, parsed or
  // kept in a statement.
  if (sqlite3_key(db, key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
    throw DatabaseError("cannot apply the database key", sqlite3_extended_errcode(db));
  }
  if (connection->query("PRAGMA cipher_version").empty()) {
    throw DatabaseError("the SQLite library cannot encrypt (no SQLCipher)");
  }
  for (const auto& [setting, value] : kCipherSettings) {
    connection->query("PRAGMA " + setting + " = " + value);
  }
  // The first read of the file checks the key: only the first page failing to decrypt means a
  // wrong key or no database at all, unless the file is cut short of a whole page.
  const auto fileSize = sizeOf(file);
  const bool wholePages = fileSize % kCipherPageSize == 0;
  try {
    connection->query("SELECT count(*) FROM sqlite_master");
  } catch (const DatabaseError& error) {
    if (error.code() == SQLITE_NOTADB && wholePages) {
      throw DatabaseError("cannot read database " + name + " (wrong key or not a database)", error.code(), 0,
                          file);
    }
    if (error.code() == SQLITE_NOTADB) {
      throw DatabaseError("database " + name + " is cut short (damaged)", SQLITE_CORRUPT, 0, file);
    }
    throw DatabaseError("cannot read database " + name + ": " + error.what(), error.code(),
                        error.systemErrno(), file);
  }
  // Pages are only ever written whole: a part page is the end of a file that was cut.
  if (!wholePages) {
    throw DatabaseError("database " + name + " is cut short (damaged)", SQLITE_CORRUPT, 0, file);
  }
  const auto mode = connection->untilUnlocked("PRAGMA journal_mode = WAL");
  if (mode.empty() || std::get<std::string>(mode.front().begin()->second) != "wal") {
    // A file SQLite could open only for reading stays in its old journal mode.
    throw DatabaseError("cannot switch database " + name + " to the write-ahead log",
                        sqlite3_db_readonly(db, "main") == 1 ? SQLITE_READONLY : 0, 0, file);
  }
  connection->query("PRAGMA journal_size_limit = 6291456");
  connection->query("PRAGMA synchronous = NORMAL");
  // Pages are decrypted on every cache miss, so a roomier cache than the default 2 MiB pays off
  // for the statistics over years of sessions.
  connection->query("PRAGMA cache_size = -32768");
  return connection;
}

SqliteConnection::~SqliteConnection() {
  idle_.clear();
  sqlite3_close_v2(db_);
}

std::unique_ptr<Statement> SqliteConnection::prepare(std::string_view sql) {
  if (const auto kept = idle_.find(sql); kept != idle_.end()) {
    auto statement = std::move(kept->second);
    idle_.erase(kept);
    return statement;
  }
  return std::make_unique<Statement>(db_, sql);
}

void SqliteConnection::reuse(std::unique_ptr<Statement> statement) noexcept {
  // Texts built with values in them would otherwise pile up.
  constexpr std::size_t kMostKept = 64;
  statement->reset();
  if (idle_.size() >= kMostKept) return;
  try {
    const std::string sql = statement->sql();
    idle_.try_emplace(sql, std::move(statement));
  } catch (const std::bad_alloc&) {
    // Not kept: the next run prepares it again.
  }
}

std::vector<Row> SqliteConnection::untilUnlocked(std::string_view sql) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    try {
      return query(sql);
    } catch (const DatabaseError& error) {
      if ((error.code() & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool SqliteConnection::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

std::vector<Row> SqliteConnection::query(std::string_view sql, const SqlArgs& args) {
  Statement statement(db_, sql);
  statement.bind(args);
  std::vector<Row> rows;
  statement.run([&rows](const Row& row) { rows.push_back(row); });
  return rows;
}

void SqliteConnection::script(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message == nullptr ? "unknown error" : message;
    sqlite3_free(message);
    throw DatabaseError("database script failed: " + text, sqlite3_extended_errcode(db_));
  }
}

void SqliteConnection::rollbackQuietly() noexcept {
  if (inTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::string quoteIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string quoteLiteral(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted + "'";
}

}  // namespace melliwax::sync
