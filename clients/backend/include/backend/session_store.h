#pragma once

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace melliwax::backend {

// A failure of the place where the session is kept between runs (no keyring service, a locked
// or refused collection). Its message never holds the session.
class SessionStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the serialized session of one backend lives between runs. The client calls it from its
// worker thread; each call throws SessionStoreError on failure.
class SessionStore {
 public:
  virtual ~SessionStore() = default;
  virtual std::optional<std::string> load() = 0;
  virtual void save(const std::string& serialized) = 0;
  virtual void clear() = 0;
};

// Keeps the session for the running process only: for a desktop without a keyring service.
class MemorySessionStore : public SessionStore {
 public:
  std::optional<std::string> load() override {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void save(const std::string& serialized) override {
    std::lock_guard lock(mutex_);
    value_ = serialized;
  }
  void clear() override {
    std::lock_guard lock(mutex_);
    value_.reset();
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> value_;
};

}  // namespace melliwax::backend
