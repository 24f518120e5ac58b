/*
 * Turns SQLite's callbacks into a set of changed tables and a number for the open transaction. A
 * row change puts its table into pending_, a commit moves pending_ into committed_, and a rollback
 * empties it; takeCommitted then drains what was committed. The number lives from its first use
 * until the transaction ends. All of this runs inside SQLite calls on the one connection, and the
 * callbacks reach the object through a raw pointer.
 */
#include "change_tracker.h"

#include <sqlcipher/sqlite3.h>

#include "crud_json.h"
#include "sync/database_error.h"

namespace melliwax::sync {

ChangeTracker::ChangeTracker(sqlite3* db, std::set<std::string> tables, std::int64_t nextTransactionId)
    : db_(db), tables_(std::move(tables)), nextTransactionId_(nextTransactionId) {
  sqlite3_update_hook(
      db_,
      [](void* self, int operation, const char* database, const char* table, sqlite3_int64 rowid) {
        onUpdate(self, operation, database, table, rowid);
      },
      this);
  sqlite3_set_authorizer(db_, &ChangeTracker::onAuthorize, this);
  sqlite3_commit_hook(db_, &ChangeTracker::onCommit, this);
  sqlite3_rollback_hook(db_, &ChangeTracker::onRollback, this);
  const int rc = sqlite3_create_function_v2(
      db_, "sync_tx_id", 0, SQLITE_UTF8, this,
      [](sqlite3_context* context, int, sqlite3_value**) {
        auto* self = static_cast<ChangeTracker*>(sqlite3_user_data(context));
        sqlite3_result_int64(context, self->transactionId());
      },
      nullptr, nullptr, nullptr);
  // Not deterministic: its value changes between statements, so SQLite must not fold it.
  const int capturingRc = sqlite3_create_function_v2(
      db_, "sync_capturing", 0, SQLITE_UTF8, this,
      [](sqlite3_context* context, int, sqlite3_value**) {
        auto* self = static_cast<ChangeTracker*>(sqlite3_user_data(context));
        sqlite3_result_int(context, self->capturing_ ? 1 : 0);
      },
      nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK || capturingRc != SQLITE_OK || !registerCrudJsonFunction(db_)) {
    throw DatabaseError("cannot register the client's SQL functions", sqlite3_extended_errcode(db_));
  }
}

// The hooks hold a raw pointer to this object, so they are cleared before it goes. The connection
// must still be open at this point.
ChangeTracker::~ChangeTracker() {
  sqlite3_update_hook(db_, nullptr, nullptr);
  sqlite3_set_authorizer(db_, nullptr, nullptr);
  sqlite3_commit_hook(db_, nullptr, nullptr);
  sqlite3_rollback_hook(db_, nullptr, nullptr);
}

std::set<std::string> ChangeTracker::takeCommitted() {
  pending_.clear();
  currentTransaction_.reset();
  return std::exchange(committed_, {});
}

void ChangeTracker::onUpdate(void* self, int, const char*, const char* table, std::int64_t) {
  auto* tracker = static_cast<ChangeTracker*>(self);
  if (tracker->tables_.contains(table)) tracker->pending_.insert(table);
}

int ChangeTracker::onAuthorize(void* self, int action, const char* table, const char*, const char*,
                               const char*) {
  // A DELETE without WHERE on a table without triggers would empty it at once, unseen by the
  // update hook. Ignoring the action keeps the DELETE but makes SQLite remove (and report)
  // the rows one by one.
  auto* tracker = static_cast<ChangeTracker*>(self);
  if (action == SQLITE_DELETE && table != nullptr && tracker->tables_.contains(table)) return SQLITE_IGNORE;
  return SQLITE_OK;
}

int ChangeTracker::onCommit(void* self) {
  auto* tracker = static_cast<ChangeTracker*>(self);
  // merge leaves behind the names committed_ already holds, so pending_ still has to be cleared.
  tracker->committed_.merge(tracker->pending_);
  tracker->pending_.clear();
  tracker->currentTransaction_.reset();
  // A nonzero result would make SQLite turn the commit into a rollback.
  return 0;
}

void ChangeTracker::onRollback(void* self) {
  auto* tracker = static_cast<ChangeTracker*>(self);
  tracker->pending_.clear();
  tracker->currentTransaction_.reset();
}

// Draws a number only when a transaction first asks. With nextTransactionId_ at 7, each call in
// that transaction gives 7 and the next transaction to ask gets 8, even if the first was rolled
// back.
std::int64_t ChangeTracker::transactionId() {
  if (!currentTransaction_) currentTransaction_ = nextTransactionId_++;
  return *currentTransaction_;
}

}  // namespace melliwax::sync
