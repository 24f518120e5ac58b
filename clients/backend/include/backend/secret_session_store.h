#pragma once

#include <string>

#include "backend/session_store.h"

namespace melliwax::backend {

// The session in the desktop keyring (Secret Service, through libsecret): one item per backend
// address, in the default collection. Never a plain file.
class SecretSessionStore : public SessionStore {
 public:
  explicit SecretSessionStore(std::string backendUrl);

  std::optional<std::string> load() override;
  void save(const std::string& serialized) override;
  void clear() override;

 private:
  std::string backendUrl_;
};

}  // namespace melliwax::backend
