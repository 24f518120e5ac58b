#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "sync/crud.h"
#include "sync/schema.h"
#include "sync/sql_executor.h"

namespace melliwax::sync {

class ChangeTracker;
class SqliteConnection;

// Keeps a change listener registered for as long as it lives.
class ChangeSubscription {
 public:
  ChangeSubscription() = default;
  explicit ChangeSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ChangeSubscription(ChangeSubscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  ChangeSubscription& operator=(ChangeSubscription&& other) noexcept;
  ~ChangeSubscription() { reset(); }

  void reset();

 private:
  std::function<void()> cancel_;
};

// The local side of the synchronising database client: one encrypted SQLite file holding the
// tables of a schema, an upload queue of every local write to a synced table (filled by
// triggers, grouped by write transaction) and the bookkeeping the download side needs.
//
// Everything runs on the calling thread; every call is synchronous and reports failure by
// throwing DatabaseError. Statements on the database object itself each run as their own
// transaction; `writeTransaction` groups several.
class SyncDatabase final : public SqlExecutor {
 public:
  using ChangeListener = std::function<void(const std::set<std::string>& tables)>;

  // Opens the file (creating it, for its owner only, when missing) with the key applied,
  // switches it to the write-ahead log and creates or extends the schema's tables and the
  // client's own tables; another start opening the same new file at once waits its turn.
  // Fails with a DatabaseError naming the file: SQLITE_NOTADB when the key does not open it
  // (another key, or not a database), SQLITE_CORRUPT when it is damaged, SQLITE_BUSY when
  // another connection keeps it locked past the busy timeout; also when the SQLite library
  // cannot encrypt.
  static std::unique_ptr<SyncDatabase> open(const std::filesystem::path& file, const Schema& schema,
                                            std::string_view key);
  ~SyncDatabase() override;
  SyncDatabase(const SyncDatabase&) = delete;
  SyncDatabase& operator=(const SyncDatabase&) = delete;

  // Inside a running write transaction only reading statements may run here (they see the
  // transaction's writes); writes belong to the transaction's context.
  void execute(std::string_view sql, const SqlArgs& args = {}) override;
  void forEachRow(std::string_view sql, const SqlArgs& args, const RowVisitor& visit) override;

  // Runs `action` inside one write transaction: committed when it returns, rolled back and
  // the error passed on when it throws. The context is valid only while `action` runs.
  // Transactions do not nest.
  void writeTransaction(const std::function<void(SqlExecutor& context)>& action);

  // A write transaction for rows that came from the server: its writes are not queued for
  // upload and do not hold back later downloads. Listeners are told of it like of any other.
  void applyTransaction(const std::function<void(SqlExecutor& context)>& action);

  // After every committed change: the names of the schema's tables that it touched. The
  // change is committed whatever a listener does: a listener's exception is logged and goes
  // no further, and the other listeners are still told.
  ChangeSubscription onChange(ChangeListener listener);

  // Where the client's warnings go (never row values); standard error unless set.
  void setLog(std::function<void(const std::string& message)> log);

  // The oldest queued local transaction, or none when the queue is empty.
  std::optional<CrudTransaction> nextCrudTransaction();

  // Removes every row of every table of the schema (the local-only ones included), the
  // upload queue and the download bookkeeping; the file stays. This side of the client has no
  // connection to stop.
  void disconnectAndClear();

  // The id that scopes this database's write checkpoints; made once with the file.
  std::string clientId();

  const Schema& schema() const { return schema_; }

 private:
  SyncDatabase(std::unique_ptr<SqliteConnection> connection, const Schema& schema);

  class TransactionContext;

  void run(std::string_view sql, const SqlArgs& args, bool insideTransaction, const RowVisitor& visit);
  void deliverChanges();
  void transaction(const std::function<void(SqlExecutor&)>& action, bool capturing);

  Schema schema_;
  std::unique_ptr<SqliteConnection> connection_;
  std::unique_ptr<ChangeTracker> changes_;
  std::set<std::string> tableNames_;
  bool inTransaction_ = false;
  std::shared_ptr<std::map<int, ChangeListener>> listeners_ =
      std::make_shared<std::map<int, ChangeListener>>();
  int nextListenerId_ = 1;
  std::function<void(const std::string&)> log_;
};

}  // namespace melliwax::sync
