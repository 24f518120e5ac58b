#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "sync/sync_connector.h"
#include "sync/sync_database.h"
#include "sync/sync_status.h"

namespace melliwax::sync {

struct SyncStreamOptions {
  // The pause after a failed or ended stream or upload; each pause is this ±10 %.
  std::chrono::milliseconds retryDelay{5000};
  // The least time between two upload rounds.
  std::chrono::milliseconds uploadThrottle{1000};
  // A stream that brings no byte for this long is taken for dead (the service writes at least
  // every 20 s).
  std::chrono::seconds inactivityTimeout{90};
  std::chrono::milliseconds connectTimeout{10'000};
  // Receives warnings (never a token or row values), on the main thread.
  std::function<void(const std::string&)> log;
};

// The network side of the synchronising client: while connected it streams the signed-in
// user's rows from the sync service into the database (checkpoint by checkpoint, each applied
// in one transaction once its checksums match and no local change is waiting for upload) and
// hands queued local writes to the connector.
//
// HTTP, and the parsing of what the stream brings, run on worker threads; everything else,
// every database call included, runs on the main thread, to which `postToMain` must hand the functions it is
// given. Construct, call and destroy on the main thread; the database must outlive the client.
class SyncStreamClient {
 public:
  using PostToMain = std::function<void(std::function<void()>)>;
  using StatusListener = std::function<void(const SyncStatus&)>;

  SyncStreamClient(SyncDatabase& database, PostToMain postToMain, SyncStreamOptions options = {});
  ~SyncStreamClient();
  SyncStreamClient(const SyncStreamClient&) = delete;
  SyncStreamClient& operator=(const SyncStreamClient&) = delete;

  // Starts syncing in the background with `connector` (kept until disconnect). `done` gets the
  // failure of the first credentials fetch, or none once it has succeeded; later failures show
  // in the status and are retried.
  void connect(std::shared_ptr<SyncConnector> connector, std::function<void(std::exception_ptr)> done = {});
  // Stops streaming and uploading; nothing of a stopped stream reaches the database after this.
  void disconnect();
  // Stops, then empties every table, the upload queue and the download bookkeeping.
  void disconnectAndClear();

  bool connected() const;
  SyncStatus status() const;
  // Told of every new status snapshot.
  ChangeSubscription onStatus(StatusListener listener);

 private:
  class Engine;
  std::shared_ptr<Engine> engine_;
};

}  // namespace melliwax::sync
