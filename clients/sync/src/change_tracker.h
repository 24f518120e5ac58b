#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

struct sqlite3;

namespace melliwax::sync {

// Watches one connection: which of the schema's tables a transaction changes (through the
// update hook), which of those changes got committed (commit and rollback hooks), and the id
// that groups the queued writes of one transaction (the SQL function sync_tx_id()). It also
// tells the upload triggers whether the connection's writes are local ones, to be queued
// (the SQL function sync_capturing()), or downloaded rows being applied, which are not.
class ChangeTracker {
 public:
  ChangeTracker(sqlite3* db, std::set<std::string> tables, std::int64_t nextTransactionId);
  ~ChangeTracker();
  ChangeTracker(const ChangeTracker&) = delete;
  ChangeTracker& operator=(const ChangeTracker&) = delete;

  // Called whenever no transaction is open any more: forgets what did not get committed and
  // returns (and forgets) the tables of every commit since the last call.
  std::set<std::string> takeCommitted();

  // Whether the triggers queue writes; true unless downloaded rows are being applied.
  void setCapturing(bool capturing) { capturing_ = capturing; }

 private:
  static void onUpdate(void* self, int operation, const char* database, const char* table,
                       std::int64_t rowid);
  static int onAuthorize(void* self, int action, const char* first, const char* second, const char* database,
                         const char* trigger);
  static int onCommit(void* self);
  static void onRollback(void* self);

  std::int64_t transactionId();

  sqlite3* db_;
  std::set<std::string> tables_;
  std::set<std::string> pending_;
  std::set<std::string> committed_;
  std::optional<std::int64_t> currentTransaction_;
  std::int64_t nextTransactionId_;
  bool capturing_ = true;
};

}  // namespace melliwax::sync
