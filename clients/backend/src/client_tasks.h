// How an operation of BackendClient runs: its work on the worker thread, its outcome handed to
// the main loop. Shared by the files that define the client's operations.
#pragma once

#include <memory>
#include <optional>
#include <type_traits>

#include "backend/backend_client.h"
#include "serial_worker.h"

namespace melliwax::backend {

// An outcome reaches the main loop after the worker posted it; by then the client (and whatever
// its caller tore down with it) may be gone, and the outcome is dropped.
template <typename T>
void BackendClient::run(std::function<T()> work, Callback<T> done) {
  std::weak_ptr<Listeners> client = listeners_;
  worker_->enqueue([this, client, work = std::move(work), done = std::move(done)] {
    if constexpr (std::is_void_v<T>) {
      std::exception_ptr error;
      try {
        work();
      } catch (...) {
        error = std::current_exception();
      }
      postToMain_([client, done, error] {
        if (client.expired()) return;
        done(error ? Outcome<void>::failure(error) : Outcome<void>::success());
      });
    } else {
      std::optional<T> value;
      std::exception_ptr error;
      try {
        value = work();
      } catch (...) {
        error = std::current_exception();
      }
      postToMain_([client, done, value = std::move(value), error] {
        if (client.expired()) return;
        done(error ? Outcome<T>::failure(error) : Outcome<T>::success(*value));
      });
    }
  });
}

}  // namespace melliwax::backend
