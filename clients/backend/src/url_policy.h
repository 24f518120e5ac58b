#pragma once

#include <string>

namespace melliwax::backend {

// Throws ConfigurationError unless `url` is https, or plain http to this machine's loopback
// (127.0.0.0/8, ::1, localhost): tokens and passwords never cross a network unencrypted.
void checkBackendUrl(const std::string& url);

}  // namespace melliwax::backend
