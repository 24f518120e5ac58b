#include "sync/sync_database.h"

#include <sqlcipher/sqlite3.h>

#include <iostream>

#include "change_tracker.h"
#include "crud_json.h"
#include "local_schema.h"
#include "owner_only_file.h"
#include "sqlite_connection.h"
#include "sync/database_error.h"

namespace melliwax::sync {

namespace {

// For statements whose rows nobody reads.
void ignoreRows(const Row&) {}

// A statement of the connection for one run, handed back for the next run of its text however
// the run ends.
class StatementLease {
 public:
  StatementLease(SqliteConnection& connection, std::string_view sql)
      : connection_(connection), statement_(connection.prepare(sql)) {}
  ~StatementLease() { connection_.reuse(std::move(statement_)); }
  StatementLease(const StatementLease&) = delete;
  StatementLease& operator=(const StatementLease&) = delete;

  Statement* operator->() const { return statement_.get(); }

 private:
  SqliteConnection& connection_;
  std::unique_ptr<Statement> statement_;
};

// Each attempt after the first follows another start that made the file meanwhile.
constexpr int kOpenAttempts = 3;

bool isEmpty(const std::filesystem::path& file) {
  std::error_code missing;
  return std::filesystem::file_size(file, missing) == 0 || missing;
}

}  // namespace

ChangeSubscription& ChangeSubscription::operator=(ChangeSubscription&& other) noexcept {
  if (this != &other) {
    reset();
    cancel_ = std::exchange(other.cancel_, nullptr);
  }
  return *this;
}

void ChangeSubscription::reset() {
  if (cancel_) std::exchange(cancel_, nullptr)();
}

// The write context of one transaction; it refuses work once its transaction has ended.
class SyncDatabase::TransactionContext final : public SqlExecutor {
 public:
  explicit TransactionContext(SyncDatabase& database) : database_(database) {}

  void execute(std::string_view sql, const SqlArgs& args) override {
    ensureOpen();
    database_.run(sql, args, true, ignoreRows);
  }
  void forEachRow(std::string_view sql, const SqlArgs& args, const RowVisitor& visit) override {
    ensureOpen();
    database_.run(sql, args, true, visit);
  }
  void close() { open_ = false; }

 private:
  void ensureOpen() const {
    if (!open_) throw DatabaseError("a write context was used after its transaction ended");
  }

  SyncDatabase& database_;
  bool open_ = true;
};

std::unique_ptr<SyncDatabase> SyncDatabase::open(const std::filesystem::path& file, const Schema& schema,
                                                 std::string_view key) {
  // SQLCipher reads the file's salt when the key is applied and takes a random one for an
  // empty file. When another start makes the file between that moment and this connection's
  // reads, the file is unreadable to this connection alone; a new connection reads the salt
  // the other start wrote.
  for (int attempt = 1;; ++attempt) {
    const bool wasEmpty = isEmpty(file);
    try {
      auto connection = SqliteConnection::open(file, key);
      std::unique_ptr<SyncDatabase> database(new SyncDatabase(std::move(connection), schema));
      // Once the file has proved to be ours and writable: an older build left it, and the log
      // and index SQLite made beside it with its mode, readable by every local user.
      for (const char* suffix : {"", "-wal", "-shm"}) restrictToOwner(file.string() + suffix);
      return database;
    } catch (const DatabaseError& error) {
      if (error.code() == SQLITE_NOTADB && wasEmpty && attempt < kOpenAttempts) continue;
      if (!error.file().empty()) throw;
      throw DatabaseError(error.what(), error.code(), error.systemErrno(), file);
    }
  }
}

SyncDatabase::SyncDatabase(std::unique_ptr<SqliteConnection> connection, const Schema& schema)
    : schema_(schema),
      connection_(std::move(connection)),
      log_([](const std::string& message) { std::cerr << "[melliwax-sync] " << message << std::endl; }) {
  const std::int64_t nextTransaction = prepareLocalSchema(*connection_, schema);
  for (const auto& table : schema.tables) tableNames_.insert(table.name);
  changes_ = std::make_unique<ChangeTracker>(connection_->handle(), tableNames_, nextTransaction);
}

SyncDatabase::~SyncDatabase() = default;

void SyncDatabase::execute(std::string_view sql, const SqlArgs& args) { run(sql, args, false, ignoreRows); }

void SyncDatabase::forEachRow(std::string_view sql, const SqlArgs& args, const RowVisitor& visit) {
  run(sql, args, false, visit);
}

void SyncDatabase::run(std::string_view sql, const SqlArgs& args, bool insideTransaction,
                       const RowVisitor& visit) {
  StatementLease statement(*connection_, sql);
  if (inTransaction_ && !insideTransaction && !statement->readOnly()) {
    throw DatabaseError(
        "a write transaction is running; its writes go through its context (in: " + std::string(sql) + ")");
  }
  statement->bind(args);
  try {
    statement->run(visit);
  } catch (...) {
    if (!inTransaction_) changes_->takeCommitted();
    throw;
  }
  if (!inTransaction_) deliverChanges();
}

void SyncDatabase::writeTransaction(const std::function<void(SqlExecutor&)>& action) {
  transaction(action, true);
}

void SyncDatabase::applyTransaction(const std::function<void(SqlExecutor&)>& action) {
  transaction(action, false);
}

void SyncDatabase::transaction(const std::function<void(SqlExecutor&)>& action, bool capturing) {
  if (inTransaction_) throw DatabaseError("write transactions do not nest");
  connection_->script("BEGIN IMMEDIATE");
  inTransaction_ = true;
  changes_->setCapturing(capturing);
  TransactionContext context(*this);
  try {
    action(context);
    context.close();
    connection_->script("COMMIT");
  } catch (...) {
    context.close();
    connection_->rollbackQuietly();
    inTransaction_ = false;
    changes_->setCapturing(true);
    changes_->takeCommitted();
    throw;
  }
  inTransaction_ = false;
  changes_->setCapturing(true);
  deliverChanges();
}

void SyncDatabase::deliverChanges() {
  const auto tables = changes_->takeCommitted();
  if (tables.empty()) return;
  // A listener may subscribe or unsubscribe while it is told.
  const auto listeners = *listeners_;
  for (const auto& [id, listener] : listeners) {
    // The change is committed: a listener that fails must not make the write look failed to
    // its writer, nor keep the change from the listeners after it.
    try {
      listener(tables);
    } catch (const std::exception& error) {
      if (log_) log_(std::string("a change listener failed: ") + error.what());
    } catch (...) {
      if (log_) log_("a change listener failed with an unknown error");
    }
  }
}

void SyncDatabase::setLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

ChangeSubscription SyncDatabase::onChange(ChangeListener listener) {
  const int id = nextListenerId_++;
  listeners_->emplace(id, std::move(listener));
  return ChangeSubscription([weak = std::weak_ptr(listeners_), id] {
    if (auto listeners = weak.lock()) listeners->erase(id);
  });
}

std::optional<CrudTransaction> SyncDatabase::nextCrudTransaction() {
  const auto first = getAll("SELECT tx_id FROM upload_queue ORDER BY id LIMIT 1");
  if (first.empty()) return std::nullopt;
  CrudTransaction transaction;
  transaction.transactionId = std::get<std::int64_t>(first.front().at("tx_id"));
  for (const auto& row :
       getAll("SELECT id, data FROM upload_queue WHERE tx_id = ? ORDER BY id", {transaction.transactionId})) {
    transaction.crud.push_back(parseCrudEntry(std::get<std::int64_t>(row.at("id")), transaction.transactionId,
                                              std::get<std::string>(row.at("data"))));
  }
  const std::int64_t lastId = transaction.crud.back().clientId;
  transaction.complete = [this, lastId] { execute("DELETE FROM upload_queue WHERE id <= ?", {lastId}); };
  return transaction;
}

void SyncDatabase::disconnectAndClear() {
  applyTransaction([this](SqlExecutor& context) {
    for (const auto& table : tableNames_) context.execute("DELETE FROM " + quoteIdentifier(table));
    for (const char* table : kBookkeepingTables) {
      context.execute("DELETE FROM " + std::string(table) +
                      (std::string_view(table) == "sync_kv" ? " WHERE key != 'client_id'" : ""));
    }
  });
}

std::string SyncDatabase::clientId() {
  const auto rows = getAll("SELECT value FROM sync_kv WHERE key = 'client_id'");
  if (rows.empty()) throw DatabaseError("the database has no client id");
  return std::get<std::string>(rows.front().at("value"));
}

}  // namespace melliwax::sync
