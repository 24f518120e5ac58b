#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace melliwax::backend {

// The result of an asynchronous operation: a value, or the error it failed with.
template <typename T>
class Outcome {
 public:
  static Outcome success(T value) { return Outcome(std::move(value), nullptr); }
  static Outcome failure(std::exception_ptr error) { return Outcome(std::nullopt, std::move(error)); }

  bool ok() const { return error_ == nullptr; }
  std::exception_ptr error() const { return error_; }
  // The value; rethrows the error when there is none.
  const T& value() const {
    if (error_) std::rethrow_exception(error_);
    return *value_;
  }

 private:
  Outcome(std::optional<T> value, std::exception_ptr error)
      : value_(std::move(value)), error_(std::move(error)) {}
  std::optional<T> value_;
  std::exception_ptr error_;
};

template <>
class Outcome<void> {
 public:
  static Outcome success() { return Outcome(nullptr); }
  static Outcome failure(std::exception_ptr error) { return Outcome(std::move(error)); }

  bool ok() const { return error_ == nullptr; }
  std::exception_ptr error() const { return error_; }
  // Rethrows the error, if any.
  void value() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  explicit Outcome(std::exception_ptr error) : error_(std::move(error)) {}
  std::exception_ptr error_;
};

template <typename T>
using Callback = std::function<void(Outcome<T>)>;

}  // namespace melliwax::backend
