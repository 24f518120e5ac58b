#pragma once

#include <any>
#include <functional>
#include <optional>

namespace melliwax {

// Pages, sheets and dialogs close with a value of any type; an empty value means they were
// dismissed without an answer.
using ResultCallback = std::function<void(std::any)>;

// Adapts a typed receiver: a result of another type counts as no answer.
template <typename T>
ResultCallback resultOf(std::function<void(std::optional<T>)> receiver) {
  return [receiver = std::move(receiver)](std::any result) {
    if (!receiver) return;
    if (const T* value = std::any_cast<T>(&result)) {
      receiver(*value);
    } else {
      receiver(std::nullopt);
    }
  };
}

}  // namespace melliwax
