// What the stream client's tests share: a main loop of their own, a connector that signs in to
// the program's local backend and uploads through its REST routes, and helpers that write the
// cloud's rows as another device would.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "local_backend.h"
#include "sync/sync_connector.h"
#include "sync/sync_stream_client.h"

namespace melliwax::sync::testing {

using Json = nlohmann::json;

class MainLoop {
 public:
  SyncStreamClient::PostToMain poster();
  // Runs what was posted until `finished` holds; false when `limit` passed first.
  bool runUntil(const std::function<bool()>& finished, std::chrono::seconds limit = std::chrono::seconds(30));
  // Runs what is posted for `span`.
  void runFor(std::chrono::milliseconds span);

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> tasks;
  };
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

devbackend::testing::LocalBackend& backend();

// A signed-up account of the local backend, with its tokens.
struct Account {
  std::string userId;
  std::string accessToken;
  std::string refreshToken;
  static Account signUp();
  // New tokens through the refresh grant (dated by the server's clock).
  void refresh();
};

// Hands out the account's token; refreshes it on every fetch after the first, as an
// application connector returns fresh credentials. Uploads with the account's token.
class TestConnector : public SyncConnector {
 public:
  explicit TestConnector(Account& account) : account_(account) {}

  void fetchCredentials(CredentialsDone done) override;
  void invalidateCredentials() override { ++invalidations; }
  void uploadData(SyncDatabase& database, UploadDone done) override;

  int fetches = 0;
  int invalidations = 0;
  int uploads = 0;
  // Sends one transaction per call, as the program's connector does, instead of the whole queue.
  bool oneTransactionPerCall = false;

 private:
  Account& account_;
};

// Writes and reads the cloud's copy of a table as the account.
void cloudUpsert(const Account& account, const std::string& table, const Json& row);
void cloudDelete(const Account& account, const std::string& table, const std::string& id);
Json cloudRows(const Account& account, const std::string& table);

// Stream faults of the local backend (POST /__test/sync-faults); {} clears them.
void setSyncFaults(const Json& faults);
// The next `count` requests to the backend get `status`.
void failNext(int count, int status);
// Moves the backend's clock.
void advanceServerClock(double seconds);

}  // namespace melliwax::sync::testing
