/*
 * Serves the sync client with credentials from the current session, session refreshes and the
 * upload of queued changes. invalidateCredentials starts a refresh, and a fetchCredentials that
 * follows waits until it ends or the limit passes. uploadData takes one transaction and uploadNext
 * sends its entries one after another, each reply starting the next; complete is called after the
 * last entry or after a permanent refusal. Callbacks take shared_from_this, so the connector must
 * be owned by a shared_ptr.
 */
#include "services/powersync/connector.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <regex>
#include <utility>
#include <vector>

#include "backend/backend_client.h"
#include "backend/backend_error.h"
#include "sync/sync_database.h"
#include "utils/app_file_log.h"
#include "utils/error_text.h"
#include "utils/timers.h"

namespace melliwax {

namespace {

constexpr std::chrono::milliseconds kRefreshLimit{5000};

nlohmann::json jsonOf(const sync::SqlValue& value) {
  return std::visit(
      [](const auto& v) -> nlohmann::json {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::nullptr_t>) {
          return nullptr;
        } else {
          return v;
        }
      },
      value);
}

nlohmann::json jsonOf(const std::optional<sync::ValueMap>& values) {
  // Absent data becomes an empty object, not null, because row.update in uploadNext accepts only
  // objects.
  nlohmann::json object = nlohmann::json::object();
  if (!values) return object;
  for (const auto& [name, value] : *values) object[name] = jsonOf(value);
  return object;
}

// Whether a table call failed because the backend will never accept the change.
bool refusedForGood(std::exception_ptr error) {
  // Rethrowing is how the type behind an exception_ptr is found; whatever is not a RestError
  // counts as worth another attempt.
  try {
    std::rethrow_exception(error);
  } catch (const backend::RestError& refusal) {
    return isFatalUploadCode(refusal.code());
  } catch (...) {
    return false;
  }
}

std::string describe(const sync::CrudEntry& entry) {
  return "CrudEntry<" + std::to_string(entry.transactionId) + "/" + std::to_string(entry.clientId) + " " +
         sync::updateTypeName(entry.op) + " " + entry.table + "/" + entry.id + " " +
         jsonOf(entry.opData).dump() + ">";
}

}  // namespace

bool isFatalUploadCode(const std::string& code) {
  // Each dot stands for exactly one character: 23505 matches the second pattern, while 2350
  // matches none. The patterns are compiled once, on the first call.
  static const std::vector<std::regex> patterns{std::regex("^22...$"), std::regex("^23...$"),
                                                std::regex("^42501$")};
  for (const auto& pattern : patterns) {
    if (std::regex_match(code, pattern)) return true;
  }
  return false;
}

// A session refresh that the next credentials fetch waits for, at most kRefreshLimit.
struct SupabaseConnector::PendingRefresh {
  bool finished = false;
  std::vector<std::function<void()>> waiters;
  std::unique_ptr<Timer> limit;

  void finish() {
    // Both the time limit and the refresh's reply call this; the first one releases the waiters
    // and the other does nothing.
    if (finished) return;
    finished = true;
    // Moved to a local, so the loop does not walk the member while the waiters run callbacks from
    // outside.
    auto ready = std::move(waiters);
    for (auto& waiter : ready) waiter();
  }
};

// One queued transaction on its way to the backend.
struct SupabaseConnector::Upload {
  sync::CrudTransaction transaction;
  // Index of the entry being sent; it equals the size of crud once the backend has accepted them
  // all.
  std::size_t next = 0;
  UploadDone done;
};

SupabaseConnector::SupabaseConnector(ClientProvider client, std::string endpoint, TimerFactory& timers,
                                     AppFileLogger& log)
    : client_(std::move(client)), endpoint_(std::move(endpoint)), timers_(timers), log_(log) {}

void SupabaseConnector::fetchCredentials(CredentialsDone done) {
  // Answering during a refresh would hand out the session that was just declared invalid, so the
  // caller is queued. The lambda keeps the connector alive until then.
  if (pendingRefresh_ && !pendingRefresh_->finished) {
    pendingRefresh_->waiters.push_back(
        [self = shared_from_this(), done = std::move(done)] { self->finishFetch(done); });
    return;
  }
  finishFetch(done);
}

void SupabaseConnector::finishFetch(const CredentialsDone& done) {
  const backend::BackendClient* client = client_();
  const auto session = client ? client->currentSession() : std::nullopt;
  // No client or no session is reported as no credentials and no error.
  if (!session) {
    done(std::nullopt, nullptr);
    return;
  }
  sync::SyncCredentials credentials{endpoint_, session->accessToken, session->user.id, std::nullopt};
  // An expiry of zero or less is passed on as none.
  if (session->expiresAt > 0) credentials.expiresAt = session->expiresAt;
  done(std::move(credentials), nullptr);
}

void SupabaseConnector::invalidateCredentials() {
  backend::BackendClient* client = client_();
  if (client == nullptr) return;
  auto pending = std::make_shared<PendingRefresh>();
  // The callbacks hold weak references: the refresh owns its timer, and a strong reference inside
  // the timer's callback would form a cycle.
  std::weak_ptr<PendingRefresh> weak = pending;
  pending->limit = timers_.oneShot(kRefreshLimit, [weak] {
    if (auto refresh = weak.lock()) refresh->finish();
  });
  pendingRefresh_ = pending;
  // Whatever the refresh brings (a new session, a failure, nothing in time), the next fetch
  // reads the session that is current by then.
  client->refreshSession([weak](backend::Outcome<backend::Session>) {
    if (auto refresh = weak.lock()) refresh->finish();
  });
}

void SupabaseConnector::uploadData(sync::SyncDatabase& database, UploadDone done) {
  std::optional<sync::CrudTransaction> transaction;
  try {
    transaction = database.nextCrudTransaction();
  } catch (...) {
    done(std::current_exception());
    return;
  }
  // An empty queue counts as success.
  if (!transaction) {
    done(nullptr);
    return;
  }
  // Shared because it must outlive this call: each reply's callback carries it on to the next
  // entry.
  auto upload = std::make_shared<Upload>(Upload{std::move(*transaction), 0, std::move(done)});
  uploadNext(upload);
}

std::string SupabaseConnector::ownerId() const {
  const backend::BackendClient* client = client_();
  const auto session = client ? client->currentSession() : std::nullopt;
  return session ? session->user.id : std::string();
}

void SupabaseConnector::uploadNext(const std::shared_ptr<Upload>& upload) {
  // Completion waits until the last entry is accepted. A passing failure before that leaves the
  // transaction queued, and a later attempt starts again from entry 0, so entries already accepted
  // are sent twice; puts go out as upserts, which bear that.
  if (upload->next == upload->transaction.crud.size()) {
    try {
      upload->transaction.complete();
    } catch (...) {
      upload->done(std::current_exception());
      return;
    }
    upload->done(nullptr);
    return;
  }
  backend::BackendClient* client = client_();
  if (client == nullptr) {
    upload->done(std::make_exception_ptr(std::runtime_error("no backend client to upload with")));
    return;
  }
  const sync::CrudEntry& entry = upload->transaction.crud[upload->next];
  // Rows written under the device id before sign-in are stored in the cloud under the account.
  nlohmann::json values = jsonOf(entry.opData);
  const std::string owner = ownerId();
  // Only data that already holds user_id is changed, so a patch of other columns does not gain
  // one. With no session the recorded id is sent as it is.
  if (values.contains("user_id") && !owner.empty()) values["user_id"] = owner;

  auto next = [self = shared_from_this(), upload](backend::Outcome<void> outcome) {
    if (!outcome.ok()) {
      self->uploadFailed(upload, outcome.error());
      return;
    }
    ++upload->next;
    self->uploadNext(upload);
  };
  switch (entry.op) {
    case sync::UpdateType::put: {
      // The entry keeps its id apart from the column data, so it is added here; an id among the
      // values would override it.
      nlohmann::json row = {{"id", entry.id}};
      row.update(values);
      client->upsert(entry.table, row, next);
      break;
    }
    case sync::UpdateType::patch:
      client->update(entry.table, values, backend::Match{"id", entry.id}, next);
      break;
    case sync::UpdateType::remove:
      client->remove(entry.table, backend::Match{"id", entry.id}, next);
      break;
  }
}

void SupabaseConnector::uploadFailed(const std::shared_ptr<Upload>& upload, std::exception_ptr error) {
  if (!refusedForGood(error)) {
    upload->done(error);
    return;
  }
  log_.error("Upload rejected, discarding " + describe(upload->transaction.crud[upload->next]),
             errorText(error));
  // Completing gives up the entries not yet sent, while those already accepted stay in the
  // backend: if the second of three is refused, the first remains stored and the third is never
  // sent.
  try {
    upload->transaction.complete();
  } catch (...) {
    upload->done(std::current_exception());
    return;
  }
  // Reported as success, so that the sync client can go on to the next transaction.
  upload->done(nullptr);
}

}  // namespace melliwax
