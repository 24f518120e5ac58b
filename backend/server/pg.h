// A small libpq layer: connections from a pool, statements with bind parameters only, and
// PostgreSQL errors as exceptions that keep the SQLSTATE and the server's texts.
#pragma once

#include <libpq-fe.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace devbackend {

struct PgError : std::runtime_error {
  PgError(std::string state, std::string text, std::optional<std::string> detail_text,
          std::optional<std::string> hint_text)
      : std::runtime_error(text),
        sqlstate(std::move(state)),
        message(std::move(text)),
        detail(std::move(detail_text)),
        hint(std::move(hint_text)) {}
  std::string sqlstate;
  std::string message;
  std::optional<std::string> detail;
  std::optional<std::string> hint;
};

using Param = std::optional<std::string>;

class PgResult {
 public:
  explicit PgResult(PGresult* result) : result_(result, PQclear) {}
  int rows() const { return PQntuples(result_.get()); }
  bool isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
  std::string text(int row, int column) const { return PQgetvalue(result_.get(), row, column); }
  long long integer(int row, int column) const { return std::stoll(text(row, column)); }

 private:
  std::shared_ptr<PGresult> result_;
};

class PgConnection {
 public:
  explicit PgConnection(const std::string& conninfo);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  PgResult exec(const std::string& sql, const std::vector<Param>& params = {});
  bool healthy() const;
  bool inTransaction() const;

 private:
  PGconn* conn_;
};

class PgPool {
 public:
  PgPool(std::string conninfo, size_t capacity);

  // A connection for one piece of work; it goes back to the pool when the lease ends, after an
  // unfinished transaction has been rolled back. A broken connection is dropped instead.
  class Lease {
   public:
    Lease(PgPool& pool, std::unique_ptr<PgConnection> conn) : pool_(&pool), conn_(std::move(conn)) {}
    Lease(Lease&& other) noexcept = default;
    ~Lease();
    PgConnection* operator->() { return conn_.get(); }
    PgConnection& operator*() { return *conn_; }

   private:
    PgPool* pool_;
    std::unique_ptr<PgConnection> conn_;
  };

  Lease acquire();

 private:
  void giveBack(std::unique_ptr<PgConnection> conn);

  std::string conninfo_;
  size_t capacity_;
  size_t open_ = 0;
  std::vector<std::unique_ptr<PgConnection>> idle_;
  std::mutex mutex_;
  std::condition_variable available_;
};

}  // namespace devbackend
