// What the backend client's tests share: a main loop of their own to receive outcomes, a clock
// they can move, and a client against the program's local backend.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/backend_client.h"
#include "backend/backend_error.h"
#include "local_backend.h"

namespace melliwax::backend::testing {

class MainLoop {
 public:
  BackendClient::PostToMain poster();
  // Runs what was posted until `finished` holds; false when `limit` passed first.
  bool runUntil(const std::function<bool()>& finished, std::chrono::seconds limit = std::chrono::seconds(60));
  // Waits, running nothing, until something has been posted; false when `limit` passed first.
  bool waitForPosted(std::chrono::seconds limit = std::chrono::seconds(60));

  // Starts an operation and runs the loop until its outcome arrives.
  template <typename T>
  Outcome<T> await(const std::function<void(Callback<T>)>& start) {
    std::optional<Outcome<T>> outcome;
    start([&outcome](Outcome<T> result) { outcome.emplace(std::move(result)); });
    if (!runUntil([&] { return outcome.has_value(); })) throw std::runtime_error("no outcome in time");
    return *outcome;
  }

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> tasks;
  };
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

// Both clocks of the client, moved together by the test.
struct MovableClock {
  std::atomic<long long> offsetSeconds{0};
  void advance(long long seconds) { offsetSeconds += seconds; }
  std::chrono::steady_clock::time_point steady() const {
    return std::chrono::steady_clock::now() + std::chrono::seconds(offsetSeconds.load());
  }
  std::int64_t unix() const {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count() +
           offsetSeconds.load();
  }
};

// A session store that shares its contents with the test and can be made to fail.
struct SharedStore : SessionStore {
  struct Contents {
    std::mutex mutex;
    std::optional<std::string> value;
    bool failing = false;
  };
  explicit SharedStore(std::shared_ptr<Contents> contents) : contents(std::move(contents)) {}
  std::optional<std::string> load() override;
  void save(const std::string& serialized) override;
  void clear() override;
  std::shared_ptr<Contents> contents;
};

devbackend::testing::LocalBackend& localBackend();

// The options tests use: short retry pauses, the given clock, warnings collected.
BackendOptions testOptions(MovableClock* clock = nullptr, std::vector<std::string>* warnings = nullptr);

// A client on the local backend whose events are recorded.
struct ClientUnderTest {
  explicit ClientUnderTest(MainLoop& loop, std::unique_ptr<SessionStore> store = nullptr,
                           BackendOptions options = testOptions());
  std::unique_ptr<BackendClient> client;
  std::vector<AuthEvent> events;
  BackendClient& operator*() { return *client; }
  BackendClient* operator->() { return client.get(); }
};

// The failure of `outcome` as E; the test fails when it succeeded or failed otherwise.
template <typename E, typename T>
E failureOf(const Outcome<T>& outcome) {
  try {
    outcome.value();
  } catch (const E& error) {
    return error;
  } catch (const std::exception& other) {
    ADD_FAILURE() << "failed with another error: " << other.what();
    throw;
  }
  ADD_FAILURE() << "succeeded where a failure was expected";
  throw std::runtime_error("no failure");
}

// The last code the local backend mailed to `email`.
std::string mailedCode(const std::string& email);

// Makes the next `count` requests to the local backend get `status` and `body`.
void failNext(int count, int status, const std::string& body);

}  // namespace melliwax::backend::testing
