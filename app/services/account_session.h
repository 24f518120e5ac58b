#pragma once

#include <optional>
#include <string>

namespace melliwax {

// Where the user store learns whether someone is signed in: the user id of the backend
// client's current session.
class AccountSession {
 public:
  virtual ~AccountSession() = default;
  // The signed-in user's id; none without a session or user. May throw when the backend
  // client cannot answer (the user store counts that as no account).
  virtual std::optional<std::string> currentUserId() = 0;
};

}  // namespace melliwax
