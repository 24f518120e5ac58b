/*
 * Keeps tasks sorted by due time and lets one thread sleep until the earliest is due, then pass it
 * to post_.
 */
#include "delayed_poster.h"

namespace melliwax::sync {

DelayedPoster::DelayedPoster(PostToMain post) : post_(std::move(post)), thread_([this] { run(); }) {}

DelayedPoster::~DelayedPoster() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void DelayedPoster::after(std::chrono::milliseconds delay, std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    due_.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
  }
  wake_.notify_all();
}

void DelayedPoster::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (due_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const auto next = due_.begin()->first;
    if (std::chrono::steady_clock::now() < next) {
      // A newly added task or the destructor ends this wait early, so the loop looks again at what
      // comes first.
      wake_.wait_until(lock, next);
      continue;
    }
    auto task = std::move(due_.begin()->second);
    due_.erase(due_.begin());
    // Posting without the lock lets post_ or other threads call after() meanwhile.
    lock.unlock();
    post_(std::move(task));
    lock.lock();
  }
}

}  // namespace melliwax::sync
