/*
 * Turns a refusal text from the shared address check into a ConfigurationError; an empty text
 * means accepted.
 */
#include "url_policy.h"

#include <melliwax/url_check.h>

#include "backend/backend_error.h"

namespace melliwax::backend {

void checkBackendUrl(const std::string& url) {
  const std::string refusal = clients::refusalOf(url, "backend");
  if (!refusal.empty()) throw ConfigurationError(refusal, 0);
}

}  // namespace melliwax::backend
