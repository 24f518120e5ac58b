#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace melliwax::sync {

class SyncDatabase;

// What the client needs to open a stream: the service address (no trailing slash), the access
// token, its user and, when known, its expiry in seconds since the epoch.
struct SyncCredentials {
  std::string endpoint;
  std::string token;
  std::string userId;
  std::optional<std::int64_t> expiresAt;
};

// The application's side of syncing. Every call is made on the main thread, and each
// completion must be called there too, exactly once (an exception_ptr is the failure).
class SyncConnector {
 public:
  using CredentialsDone = std::function<void(std::optional<SyncCredentials>, std::exception_ptr)>;
  using UploadDone = std::function<void(std::exception_ptr)>;

  virtual ~SyncConnector() = default;
  // Fresh credentials, or none when nobody is signed in.
  virtual void fetchCredentials(CredentialsDone done) = 0;
  // The service refused the current token; the next fetch should bring a renewed one.
  virtual void invalidateCredentials() = 0;
  // Sends queued transactions (SyncDatabase::nextCrudTransaction) and completes each; called
  // whenever the queue is not empty. A failure keeps the rest queued for a later call.
  virtual void uploadData(SyncDatabase& database, UploadDone done) = 0;
};

}  // namespace melliwax::sync
