#pragma once

#include <exception>

#include "http_transport.h"

namespace melliwax::backend {

// The error a failed reply of the account service stands for: AuthError in any of the service's
// three body shapes, ConfigurationError for the gateway's refusal of the key, ResponseError
// when the body cannot be read.
std::exception_ptr authErrorOf(const HttpResponse& response);

// The same for the REST layer: RestError with the SQLSTATE or PGRST code.
std::exception_ptr restErrorOf(const HttpResponse& response);

// A server-side failure worth trying again for an idempotent request.
bool isTransient(int status);

}  // namespace melliwax::backend
