/*
 * Keeps one serialized session per backend address in the desktop keyring through libsecret. Load,
 * save and clear find the entry by the same schema and `backend_url` attribute, so all three must
 * pass them alike. The calls are synchronous and block their thread until the keyring answers.
 */
#include "backend/secret_session_store.h"

#include <libsecret/secret.h>

namespace melliwax::backend {

namespace {

const SecretSchema* sessionSchema() {
  static const SecretSchema schema = {
      "org.melliwax.BackendSession",
      SECRET_SCHEMA_NONE,
      {{"backend_url", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

// Takes ownership of the error: its message is copied before it is freed, and the pointer must not
// be used afterwards.
void throwIf(GError* error, const char* what) {
  if (!error) return;
  std::string message = std::string(what) + ": " + error->message;
  g_error_free(error);
  throw SessionStoreError(message);
}

}  // namespace

SecretSessionStore::SecretSessionStore(std::string backendUrl) : backendUrl_(std::move(backendUrl)) {}

std::optional<std::string> SecretSessionStore::load() {
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(sessionSchema(), nullptr, &error, "backend_url",
                                              backendUrl_.c_str(), nullptr);
  throwIf(error, "the keyring could not be read");
  // No secret and no error means that nothing is stored, which is not a failure.
  if (!secret) return std::nullopt;
  std::string value = secret;
  secret_password_free(secret);
  return value;
}

void SecretSessionStore::save(const std::string& serialized) {
  GError* error = nullptr;
  std::string label = "melliwax session for " + backendUrl_;
  // Storing under the same attributes replaces the earlier entry, so sessions do not pile up.
  secret_password_store_sync(sessionSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), serialized.c_str(),
                             nullptr, &error, "backend_url", backendUrl_.c_str(), nullptr);
  throwIf(error, "the keyring could not store the session");
}

void SecretSessionStore::clear() {
  GError* error = nullptr;
  secret_password_clear_sync(sessionSchema(), nullptr, &error, "backend_url", backendUrl_.c_str(), nullptr);
  throwIf(error, "the keyring could not remove the session");
}

}  // namespace melliwax::backend
