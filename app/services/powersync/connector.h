#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sync/sync_connector.h"

namespace melliwax {

class AppFileLogger;
class TimerFactory;

namespace backend {
class BackendClient;
}

// Hands the sync client the signed-in account's credentials and writes its queue of local
// changes to the backend's tables. A change the backend refuses for good (bad data, a broken
// constraint, no permission) is logged and dropped with its whole transaction, so one bad row
// never blocks the queue; every other failure leaves the queue as it is for a later attempt.
class SupabaseConnector final : public sync::SyncConnector,
                                public std::enable_shared_from_this<SupabaseConnector> {
 public:
  // The backend client, or null while there is none; read at each call.
  using ClientProvider = std::function<backend::BackendClient*()>;

  // `endpoint`: the sync service's address. Rejected uploads are written to `log`.
  SupabaseConnector(ClientProvider client, std::string endpoint, TimerFactory& timers, AppFileLogger& log);

  void fetchCredentials(CredentialsDone done) override;
  void invalidateCredentials() override;
  void uploadData(sync::SyncDatabase& database, UploadDone done) override;

 private:
  struct PendingRefresh;
  struct Upload;

  void finishFetch(const CredentialsDone& done);
  void uploadNext(const std::shared_ptr<Upload>& upload);
  void uploadFailed(const std::shared_ptr<Upload>& upload, std::exception_ptr error);
  std::string ownerId() const;

  ClientProvider client_;
  std::string endpoint_;
  TimerFactory& timers_;
  AppFileLogger& log_;
  std::shared_ptr<PendingRefresh> pendingRefresh_;
};

// Whether a refusal with this SQLSTATE means the change can never be stored: data exceptions
// (class 22), integrity violations (class 23) and insufficient privilege (42501).
bool isFatalUploadCode(const std::string& code);

}  // namespace melliwax
