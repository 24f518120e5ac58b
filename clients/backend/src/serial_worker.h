#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace melliwax::backend {

// One thread that runs tasks in the order they were given. Running requests one after another
// keeps token refreshes single: a request queued behind a refresh sees its result.
class SerialWorker {
 public:
  SerialWorker();
  // Drops the tasks not yet started, cancels the running one and joins.
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  void enqueue(std::function<void()> task);
  // Set once the worker is being torn down; a request in flight polls it to stop early.
  const std::atomic<bool>& stopping() const { return stopping_; }
  // Waits for `delay` on the worker thread; returns false when the worker is stopping instead.
  bool pause(std::chrono::milliseconds delay);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace melliwax::backend
