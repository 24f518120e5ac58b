/*
 * Gives the stream tests a hand-driven main loop and a cloud reached over REST. Work posted
 * through poster() waits in a mutex-guarded queue and runs only while a test is inside runUntil or
 * runFor, on that test's thread. The connector carries queued local transactions to the backend
 * through the same helpers that tests call directly to play another device. Fault and clock
 * helpers change the shared backend itself, so their effect outlasts the call.
 */
#include "stream_harness.h"

#include <stdexcept>

namespace melliwax::sync::testing {

SyncStreamClient::PostToMain MainLoop::poster() {
  // The lambda holds its own share of the queue, so a post from another thread stays valid after
  // the MainLoop is gone; such a task is simply not run.
  return [queue = queue_](std::function<void()> task) {
    {
      std::lock_guard lock(queue->mutex);
      queue->tasks.push_back(std::move(task));
    }
    queue->posted.notify_all();
  };
}

bool MainLoop::runUntil(const std::function<bool()>& finished, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is looked at before the first wait and after each task, not on a timer, so it
  // should depend on something that posted tasks change.
  while (!finished()) {
    std::function<void()> task;
    {
      std::unique_lock lock(queue_->mutex);
      // A task that is already queued still runs after the deadline; the limit only ends waiting
      // on an empty queue.
      if (!queue_->posted.wait_until(lock, deadline, [this] { return !queue_->tasks.empty(); })) return false;
      task = std::move(queue_->tasks.front());
      queue_->tasks.pop_front();
    }
    // Runs with the mutex released, so a task may post another without deadlocking.
    task();
  }
  return true;
}

void MainLoop::runFor(std::chrono::milliseconds span) {
  const auto deadline = std::chrono::steady_clock::now() + span;
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(queue_->mutex);
      if (!queue_->posted.wait_until(lock, deadline, [this] { return !queue_->tasks.empty(); })) return;
      task = std::move(queue_->tasks.front());
      queue_->tasks.pop_front();
    }
    task();
  }
}

devbackend::testing::LocalBackend& backend() { return devbackend::testing::LocalBackend::shared(); }

Account Account::signUp() {
  const Json session = backend().signUp(devbackend::testing::uniqueEmail("sync"));
  return {session["user"]["id"].get<std::string>(), session["access_token"].get<std::string>(),
          session["refresh_token"].get<std::string>()};
}

void Account::refresh() {
  // The throw comes before either assignment, so a refused refresh leaves the old pair of tokens
  // in place.
  const auto reply =
      backend().post("/auth/v1/token?grant_type=refresh_token", Json{{"refresh_token", refreshToken}}.dump());
  if (reply.status != 200) throw std::runtime_error("refresh failed: " + std::to_string(reply.status));
  const Json session = reply.parsed();
  accessToken = session["access_token"].get<std::string>();
  refreshToken = session["refresh_token"].get<std::string>();
}

void TestConnector::fetchCredentials(CredentialsDone done) {
  // The first fetch sees 0 and hands out the sign-up token; the second sees 1 and refreshes.
  // account_ is a reference, so the test's own Account gets the new tokens too.
  if (fetches++ > 0) account_.refresh();
  done(SyncCredentials{backend().url(), account_.accessToken, account_.userId, std::nullopt}, nullptr);
}

void TestConnector::uploadData(SyncDatabase& database, UploadDone done) {
  ++uploads;
  try {
    while (auto transaction = database.nextCrudTransaction()) {
      for (const auto& entry : transaction->crud) {
        Json values = Json::object();
        if (entry.opData) {
          for (const auto& [name, value] : *entry.opData) {
            std::visit(
                [&values, &name](const auto& v) {
                  using V = std::decay_t<decltype(v)>;
                  if constexpr (std::is_same_v<V, std::nullptr_t>) {
                    // A null column is sent as an explicit JSON null, so clearing a value reaches
                    // the cloud.
                    values[name] = nullptr;
                  } else {
                    values[name] = v;
                  }
                },
                value);
          }
        }
        // The id travels apart from the column values: a put needs it in the body, a patch and a
        // delete in the row filter.
        if (entry.op == UpdateType::put) {
          values["id"] = entry.id;
          cloudUpsert(account_, entry.table, values);
        } else if (entry.op == UpdateType::patch) {
          const auto reply = backend().patch("/rest/v1/" + entry.table + "?id=eq." + entry.id, values.dump(),
                                             account_.accessToken);
          if (reply.status >= 300) throw std::runtime_error("patch refused: " + std::to_string(reply.status));
        } else {
          cloudDelete(account_, entry.table, entry.id);
        }
      }
      // Reached only when every entry was accepted; a throw midway leaves the transaction
      // uncompleted.
      transaction->complete();
      if (oneTransactionPerCall) break;
    }
    done(nullptr);
  } catch (...) {
    done(std::current_exception());
  }
}

void cloudUpsert(const Account& account, const std::string& table, const Json& row) {
  const auto reply = backend().post("/rest/v1/" + table, row.dump(), account.accessToken,
                                    {{"Prefer", "resolution=merge-duplicates"}});
  if (reply.status >= 300)
    throw std::runtime_error("upsert refused: " + std::to_string(reply.status) + reply.body);
}

void cloudDelete(const Account& account, const std::string& table, const std::string& id) {
  const auto reply = backend().del("/rest/v1/" + table + "?id=eq." + id, account.accessToken);
  if (reply.status >= 300) throw std::runtime_error("delete refused: " + std::to_string(reply.status));
}

Json cloudRows(const Account& account, const std::string& table) {
  return backend().get("/rest/v1/" + table + "?select=*", account.accessToken).parsed();
}

void setSyncFaults(const Json& faults) {
  // A call with {} arrives as a null Json, which would dump as "null" rather than as an empty
  // object.
  const auto reply = backend().post("/__test/sync-faults", faults.is_null() ? "{}" : faults.dump());
  if (reply.status != 200) throw std::runtime_error("cannot set stream faults");
}

// Helper requests count too: a cloudUpsert made after this call would use up one of the failures.
void failNext(int count, int status) {
  const Json body = {{"count", count},
                     {"status", status},
                     {"body", {{"error", {{"code", "PSYNC_TEST"}, {"status", status}}}}}};
  if (backend().post("/__test/fail-next", body.dump()).status != 200)
    throw std::runtime_error("cannot set faults");
}

void advanceServerClock(double seconds) {
  if (backend().post("/__test/clock/advance", Json{{"seconds", seconds}}.dump()).status != 200) {
    throw std::runtime_error("cannot move the server's clock");
  }
}

}  // namespace melliwax::sync::testing
