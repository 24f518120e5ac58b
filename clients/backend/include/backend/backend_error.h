#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace melliwax::backend {

// Every failure the backend client reports. `status` is the HTTP status of the reply, or 0 when
// there was none (the request never got an answer, or the client refused to send it).
class BackendError : public std::runtime_error {
 public:
  BackendError(const std::string& message, int status) : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// A refusal of the account service: `code` is its machine-readable code ("invalid_credentials",
// "otp_expired", ...), empty when the reply named none.
class AuthError : public BackendError {
 public:
  AuthError(std::string code, const std::string& message, int status,
            std::vector<std::string> weakPasswordReasons = {})
      : BackendError(message, status), code_(std::move(code)), reasons_(std::move(weakPasswordReasons)) {}
  const std::string& code() const { return code_; }
  // For "weak_password": which rules the password broke ("length", "characters", "pwned").
  const std::vector<std::string>& weakPasswordReasons() const { return reasons_; }

 private:
  std::string code_;
  std::vector<std::string> reasons_;
};

// A refusal of a table or procedure call: `code` is a PostgreSQL SQLSTATE ("42501") or a REST
// layer code ("PGRST202"); details and hint are empty when the reply had none.
class RestError : public BackendError {
 public:
  RestError(std::string code, const std::string& message, int status, std::string details = {},
            std::string hint = {})
      : BackendError(message, status),
        code_(std::move(code)),
        details_(std::move(details)),
        hint_(std::move(hint)) {}
  const std::string& code() const { return code_; }
  const std::string& details() const { return details_; }
  const std::string& hint() const { return hint_; }

 private:
  std::string code_;
  std::string details_;
  std::string hint_;
};

// The request got no usable answer: no connection, a refused certificate, a cut connection or
// a timeout.
class NetworkError : public BackendError {
 public:
  NetworkError(const std::string& message, bool timedOut) : BackendError(message, 0), timedOut_(timedOut) {}
  bool timedOut() const { return timedOut_; }

 private:
  bool timedOut_;
};

// An answer the client cannot read: not JSON where JSON was due, a success without the fields
// it must have, a redirect, or a server failure without a readable body.
class ResponseError : public BackendError {
 public:
  using BackendError::BackendError;
};

// The client is set up wrong: an address it may not use (plain http to another machine), or a
// key the service refuses. Never a sign that the user is signed out.
class ConfigurationError : public BackendError {
 public:
  using BackendError::BackendError;
};

}  // namespace melliwax::backend
