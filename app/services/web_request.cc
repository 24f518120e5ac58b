/*
 * Runs each HTTP request on a detached thread and brings the result back to the main loop.
 * sendWebRequest moves the request and callback into the thread, perform checks the address and
 * does the blocking transfer, and the outcome is posted back so that done runs on the main loop.
 */
#include "services/web_request.h"

#include <curl/curl.h>
#include <melliwax/http_transfer.h>
#include <melliwax/url_check.h>

#include <thread>

#include "utils/main_loop_post.h"

namespace melliwax {

namespace {

WebResponse perform(const WebRequest& request) {
  // Checked before the transfer starts; the exception reaches done as a failed outcome, like a
  // transfer error.
  if (!isAllowedWebAddress(request.url)) throw WebAddressError("address not allowed: " + request.url);
  try {
    auto answer = clients::CurlHandle().perform({.method = request.method,
                                                 .url = request.url,
                                                 .headers = request.headers,
                                                 .body = request.body,
                                                 .totalTimeout = request.timeout});
    return WebResponse{answer.status, std::move(answer.body)};
  } catch (const clients::TransferError& error) {
    throw WebRequestError(error.what(), error.code() == CURLE_OPERATION_TIMEDOUT);
  }
}

}  // namespace

bool isWebAddress(const std::string& url) {
  const auto address = clients::parseUrl(url);
  return address && !address->host.empty() && (address->scheme == "https" || address->scheme == "http");
}

bool isAllowedWebAddress(const std::string& url) { return clients::refusalOf(url, "web").empty(); }

void sendWebRequest(WebRequest request, backend::Callback<WebResponse> done) {
  std::thread([request = std::move(request), done = std::move(done)]() mutable {
    // Every exception is caught and turned into an outcome here, since one that left the thread's
    // function would end the process through std::terminate.
    auto outcome = [&request] {
      try {
        return backend::Outcome<WebResponse>::success(perform(request));
      } catch (...) {
        return backend::Outcome<WebResponse>::failure(std::current_exception());
      }
    }();
    postToMainLoop([outcome = std::move(outcome), done = std::move(done)] { done(outcome); });
  }).detach();
}

}  // namespace melliwax
