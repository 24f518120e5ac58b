/*
 * Carries the client's outcomes to the thread that runs the loop, and builds clients with the
 * store, options and event log that tests need. A poster locks a shared queue, appends a task and
 * signals; runUntil takes tasks out one at a time and runs them on the calling thread, so
 * callbacks run only while a test is pumping the loop. The remaining functions steer the one
 * shared local backend through its /__test routes.
 */
#include "client_harness.h"

namespace melliwax::backend::testing {

BackendClient::PostToMain MainLoop::poster() {
  // The poster holds the queue weakly, so a client may outlive the loop: a task posted after that
  // is dropped.
  std::weak_ptr<Queue> weak = queue_;
  return [weak](std::function<void()> task) {
    auto queue = weak.lock();
    if (!queue) return;
    {
      std::lock_guard lock(queue->mutex);
      queue->tasks.push_back(std::move(task));
    }
    queue->posted.notify_all();
  };
}

bool MainLoop::runUntil(const std::function<bool()>& finished, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before waiting, so one that already holds returns true with nothing
  // run, and tasks still queued stay for the next call.
  while (!finished()) {
    std::function<void()> task;
    {
      std::unique_lock lock(queue_->mutex);
      // One deadline covers the whole call, but the wait fails only on an empty queue: a task
      // already posted still runs after the limit.
      if (!queue_->posted.wait_until(lock, deadline, [this] { return !queue_->tasks.empty(); })) return false;
      task = std::move(queue_->tasks.front());
      queue_->tasks.pop_front();
    }
    // Runs with the lock released, because a task that posts again would otherwise deadlock on the
    // queue's mutex.
    task();
  }
  return true;
}

bool MainLoop::waitForPosted(std::chrono::seconds limit) {
  std::unique_lock lock(queue_->mutex);
  return queue_->posted.wait_for(lock, limit, [this] { return !queue_->tasks.empty(); });
}

std::optional<std::string> SharedStore::load() {
  std::lock_guard lock(contents->mutex);
  if (contents->failing) throw SessionStoreError("no keyring service");
  return contents->value;
}

void SharedStore::save(const std::string& serialized) {
  std::lock_guard lock(contents->mutex);
  if (contents->failing) throw SessionStoreError("no keyring service");
  contents->value = serialized;
}

void SharedStore::clear() {
  std::lock_guard lock(contents->mutex);
  if (contents->failing) throw SessionStoreError("no keyring service");
  contents->value.reset();
}

devbackend::testing::LocalBackend& localBackend() { return devbackend::testing::LocalBackend::shared(); }

BackendOptions testOptions(MovableClock* clock, std::vector<std::string>* warnings) {
  BackendOptions options;
  options.retryDelay = std::chrono::milliseconds(20);
  options.requestTimeout = std::chrono::seconds(20);
  // The options keep the bare pointer, so the clock must outlive every client built with them.
  if (clock) {
    options.steadyNow = [clock] { return clock->steady(); };
    options.unixNow = [clock] { return clock->unix(); };
  }
  if (warnings) {
    // Copies of the options share this mutex, so warnings from several threads are appended one at
    // a time.
    auto mutex = std::make_shared<std::mutex>();
    options.warn = [warnings, mutex](const std::string& message) {
      std::lock_guard lock(*mutex);
      warnings->push_back(message);
    };
  }
  return options;
}

ClientUnderTest::ClientUnderTest(MainLoop& loop, std::unique_ptr<SessionStore> store, BackendOptions options)
    : client(std::make_unique<BackendClient>(localBackend().url(), localBackend().key(), loop.poster(),
                                             std::move(store), std::move(options))) {
  // The handler captures this, so the object must stay at its address while the client lives.
  client->onAuthEvent([this](AuthEvent event, const std::optional<Session>&) { events.push_back(event); });
}

std::string mailedCode(const std::string& email) {
  return localBackend().get("/__test/last-code?email=" + email).parsed()["code"].get<std::string>();
}

void failNext(int count, int status, const std::string& body) {
  localBackend().post("/__test/fail-next",
                      nlohmann::json{{"count", count}, {"status", status}, {"body", body}}.dump());
}

}  // namespace melliwax::backend::testing
