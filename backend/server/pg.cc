/*
 * Wraps libpq connections and shares a limited number of them through a pool. Callers take a
 * lease, run statements on it and let it go out of scope, which hands the connection back.
 * Failures become exceptions carrying the SQLSTATE. One mutex guards the idle list and the count
 * of open connections, and waiting callers are woken when either changes in their favour.
 */
#include "pg.h"

namespace devbackend {

namespace {

std::optional<std::string> field(const PGresult* result, int code) {
  const char* value = PQresultErrorField(result, code);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

PgConnection::PgConnection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
  if (PQstatus(conn_) != CONNECTION_OK) {
    // The text belongs to the connection, so it is copied before PQfinish frees it. The destructor
    // does not run when a constructor throws, hence the explicit call.
    std::string message = PQerrorMessage(conn_);
    PQfinish(conn_);
    throw PgError("08006", "database unreachable: " + message, std::nullopt, std::nullopt);
  }
}

PgConnection::~PgConnection() { PQfinish(conn_); }

PgResult PgConnection::exec(const std::string& sql, const std::vector<Param>& params) {
  // The pointers refer to the caller's strings, which outlive the call; a null pointer is sent as
  // SQL NULL.
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& param : params) values.push_back(param ? param->c_str() : nullptr);
  PGresult* raw = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                               nullptr, nullptr, 0);
  // Takes ownership before the status check, so the result is freed on the throwing path too.
  PgResult result(raw);
  ExecStatusType status = PQresultStatus(raw);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  auto state = field(raw, PG_DIAG_SQLSTATE);
  auto message = field(raw, PG_DIAG_MESSAGE_PRIMARY);
  // A lost connection yields no SQLSTATE; the fallback then puts it in class 08, connection
  // errors.
  throw PgError(state.value_or("08006"), message.value_or(PQerrorMessage(conn_)),
                field(raw, PG_DIAG_MESSAGE_DETAIL), field(raw, PG_DIAG_MESSAGE_HINT));
}

bool PgConnection::healthy() const { return PQstatus(conn_) == CONNECTION_OK; }

// Anything but idle counts, including a transaction that has already failed and still needs a
// rollback.
bool PgConnection::inTransaction() const { return PQtransactionStatus(conn_) != PQTRANS_IDLE; }

PgPool::PgPool(std::string conninfo, size_t capacity) : conninfo_(std::move(conninfo)), capacity_(capacity) {}

PgPool::Lease PgPool::acquire() {
  std::unique_lock lock(mutex_);
  available_.wait(lock, [this] { return !idle_.empty() || open_ < capacity_; });
  if (!idle_.empty()) {
    auto conn = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(conn));
  }
  // The slot is claimed before the lock is released, so callers connecting at the same time cannot
  // exceed the capacity, and others need not wait for a slow connect. A failed connect returns the
  // slot and wakes a waiter.
  ++open_;
  lock.unlock();
  try {
    return Lease(*this, std::make_unique<PgConnection>(conninfo_));
  } catch (...) {
    std::lock_guard relock(mutex_);
    --open_;
    available_.notify_one();
    throw;
  }
}

void PgPool::giveBack(std::unique_ptr<PgConnection> conn) {
  // The rollback talks to the server, so it runs before the lock is taken. If it fails, the
  // connection is dropped and its slot freed below.
  if (conn && conn->healthy() && conn->inTransaction()) {
    try {
      conn->exec("rollback");
    } catch (const PgError&) {
      conn.reset();
    }
  }
  std::lock_guard lock(mutex_);
  if (conn && conn->healthy() && !conn->inTransaction()) {
    idle_.push_back(std::move(conn));
  } else {
    --open_;
  }
  available_.notify_one();
}

PgPool::Lease::~Lease() {
  // A lease that was moved from holds no connection and gives nothing back.
  if (pool_ != nullptr && conn_) pool_->giveBack(std::move(conn_));
}

}  // namespace devbackend
