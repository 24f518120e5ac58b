#pragma once

#include <sigc++/sigc++.h>

#include <utility>
#include <vector>

namespace melliwax {

// A value that tells its listeners when it changes.
template <typename T>
class Observable {
 public:
  explicit Observable(T initial = T{}) : value_(std::move(initial)) {}

  const T& value() const { return value_; }

  // Stores the value; listeners are told only when it differs from the current one.
  void set(T value) {
    if (value == value_) return;
    value_ = std::move(value);
    changed_.emit(value_);
  }

  sigc::signal<void(const T&)>& signalChanged() { return changed_; }

 private:
  T value_;
  sigc::signal<void(const T&)> changed_;
};

// A counter raised by one after every change of the data it stands for; pages listen to it
// and reload.
class Revision : public Observable<int> {
 public:
  void bump() { set(value() + 1); }
};

// Signal connections owned by a page or service, disconnected when it goes.
class ConnectionSet {
 public:
  ConnectionSet() = default;
  ConnectionSet(const ConnectionSet&) = delete;
  ConnectionSet& operator=(const ConnectionSet&) = delete;
  ~ConnectionSet() { clear(); }

  ConnectionSet& operator+=(sigc::connection connection) {
    connections_.push_back(std::move(connection));
    return *this;
  }

  void clear() {
    for (auto& connection : connections_) connection.disconnect();
    connections_.clear();
  }

 private:
  std::vector<sigc::connection> connections_;
};

}  // namespace melliwax
