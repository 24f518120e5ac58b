#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace melliwax::sync {

// Hands functions to the main loop after a delay, from one thread of its own. Functions not
// yet due when it is destroyed are dropped.
class DelayedPoster {
 public:
  using PostToMain = std::function<void(std::function<void()>)>;

  explicit DelayedPoster(PostToMain post);
  ~DelayedPoster();
  DelayedPoster(const DelayedPoster&) = delete;
  DelayedPoster& operator=(const DelayedPoster&) = delete;

  void after(std::chrono::milliseconds delay, std::function<void()> task);

 private:
  void run();

  PostToMain post_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> due_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace melliwax::sync
