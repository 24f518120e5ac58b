/*
 * Sends a request over the kept curl handle and turns a failed transfer into a NetworkError with a
 * readable text. The address is checked before the transfer starts. The HTTP status is handed back
 * unjudged, so callers must look at it before they use the body.
 */
#include "http_transport.h"

#include "backend/backend_error.h"
#include "url_policy.h"

namespace melliwax::backend {

namespace {

std::string describe(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "the backend's host name could not be resolved";
    case CURLE_COULDNT_CONNECT:
      return "the backend could not be reached";
    case CURLE_OPERATION_TIMEDOUT:
      return "the backend did not answer in time";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CONNECT_ERROR:
      return "the secure connection to the backend was refused (certificate or TLS failure)";
    case CURLE_ABORTED_BY_CALLBACK:
      return "the request was cancelled";
    // Codes without a text of their own carry libcurl's description, so the cause is not lost.
    default:
      return std::string("the connection to the backend failed: ") +
             clients::curlLibrary().easy_strerror(code);
  }
}

}  // namespace

std::string HttpResponse::header(const std::string& lowerCaseName) const {
  // An absent header and an empty one look the same to the caller, and a name passed with capitals
  // finds nothing.
  auto found = headers.find(lowerCaseName);
  return found == headers.end() ? "" : found->second;
}

// The flag is held by reference, so it must outlive the transport.
HttpTransport::HttpTransport(std::chrono::milliseconds connectTimeout,
                             std::chrono::milliseconds requestTimeout, const std::atomic<bool>& cancelled)
    : connectTimeout_(connectTimeout), requestTimeout_(requestTimeout), cancelled_(cancelled) {}

HttpResponse HttpTransport::perform(const HttpRequest& request) {
  checkBackendUrl(request.url);
  try {
    auto answer = curl_.perform({.method = request.method,
                                 .url = request.url,
                                 .headers = request.headers,
                                 .body = request.body,
                                 .connectTimeout = connectTimeout_,
                                 .totalTimeout = requestTimeout_,
                                 .cancelled = &cancelled_,
                                 .collectHeaders = true});
    return HttpResponse{answer.status, std::move(answer.headers), std::move(answer.body)};
  } catch (const clients::TransferError& error) {
    // The second argument singles out a timeout, so callers need not compare message texts.
    throw NetworkError(describe(error.code()), error.code() == CURLE_OPERATION_TIMEDOUT);
  }
}

}  // namespace melliwax::backend
