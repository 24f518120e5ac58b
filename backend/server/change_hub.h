// Wakes sync streams when the op log of their user changes. A LISTEN connection on its own
// thread turns PostgreSQL notifications into generation bumps; streams wait on them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace devbackend {

class ChangeHub {
 public:
  // Bumps the user's generation (op log or write checkpoint changed).
  void notify(const std::string& user);
  // Wakes every stream to look again (the clock moved, or the server stops).
  void pokeAll();
  unsigned long long generation(const std::string& user);
  // Waits until the user's generation differs from `seen`, a poke, or the deadline.
  void waitFor(const std::string& user, unsigned long long seen, unsigned long long seenPokes,
               std::chrono::steady_clock::time_point deadline);
  unsigned long long pokes();

  // Listens on the database channel until stop().
  void start(const std::string& conninfo);
  void stop();
  bool stopping() const { return stopping_; }

  ~ChangeHub() { stop(); }

 private:
  void listenLoop(std::string conninfo);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, unsigned long long> generations_;
  unsigned long long counter_ = 0;
  unsigned long long pokes_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread listener_;
};

}  // namespace devbackend
