/*
 * Checks the address, runs one blocking transfer and reports its failures as TransportError, so
 * callers need not know the transfer library's own error type.
 */
#include "http_request.h"

#include <melliwax/http_transfer.h>
#include <melliwax/url_check.h>

namespace melliwax::sync {

HttpResult performRequest(const HttpRequestSpec& spec, const std::atomic<bool>& cancelled,
                          const std::function<void(std::string_view)>& onBody) {
  // The refusal comes before a handle is made, so a refused address is never contacted.
  const std::string refusal = clients::refusalOf(spec.url, "sync service");
  if (!refusal.empty()) throw TransportError(refusal);
  try {
    // The presence of a body picks the method, so an empty string still makes a POST. The flag is
    // passed by address, which lets another thread set it during the transfer.
    auto answer = clients::CurlHandle().perform({.method = spec.body ? "POST" : "GET",
                                                 .url = spec.url,
                                                 .headers = spec.headers,
                                                 .body = spec.body,
                                                 .connectTimeout = spec.connectTimeout,
                                                 .totalTimeout = spec.totalTimeout,
                                                 .stallTimeout = spec.stallTimeout,
                                                 .cancelled = &cancelled,
                                                 .onOkBody = onBody});
    return HttpResult{answer.status, std::move(answer.body)};
  } catch (const clients::TransferError& error) {
    // A transfer stopped by its callback is reported as a cancellation, without the library's
    // message.
    throw TransportError(error.code() == CURLE_ABORTED_BY_CALLBACK
                             ? "the request was cancelled"
                             : std::string("the transfer failed: ") + error.what());
  }
}

}  // namespace melliwax::sync
