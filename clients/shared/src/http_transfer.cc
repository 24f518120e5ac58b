/*
 * Runs one blocking HTTP exchange on a reusable libcurl handle. Each call clears the handle's
 * options, sets them anew from the request and lets libcurl call back into the helpers here, which
 * gather body and headers, hand a 200 body to the caller's sink or stop a cancelled transfer. The
 * callbacks share one state object on the stack of the running call, so it and the request must
 * stay alive until libcurl returns. A failure of the sink is raised ahead of libcurl's own error
 * code.
 */
#include "melliwax/http_transfer.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>

namespace melliwax::clients {

namespace {

struct Transfer {
  CURL* curl;
  const TransferRequest& request;
  TransferResponse response;
  // What `onOkBody` threw: it may not unwind through libcurl, so it is thrown again afterwards.
  std::exception_ptr sinkFailure;
};

// The parameter is unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Called once for each piece of the body, so a sink sees the body in chunks of arbitrary size.
// Returning anything but the full length makes libcurl fail the transfer.
size_t receiveBody(char* data, size_t size, size_t count, void* target) {
  auto& transfer = *static_cast<Transfer*>(target);
  const size_t length = size * count;
  if (transfer.request.onOkBody) {
    long status = 0;
    // The status is already known here, since the status line precedes the body.
    curlLibrary().easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status == 200) {
      try {
        transfer.request.onOkBody(std::string_view(data, length));
      } catch (...) {
        transfer.sinkFailure = std::current_exception();
        return 0;  // stops the transfer
      }
      return length;
    }
  }
  transfer.response.body.append(data, length);
  return length;
}

// Called once per header line, status line and closing blank line included. The data has no
// terminating NUL, so the length must be passed along. When a name comes twice, the later value
// replaces the earlier.
size_t receiveHeader(char* data, size_t size, size_t count, void* target) {
  auto& headers = *static_cast<std::map<std::string, std::string>*>(target);
  const std::string line(data, size * count);
  // A new status line starts the headers of another answer (after a 100 Continue).
  if (line.rfind("HTTP/", 0) == 0) headers.clear();
  const auto colon = line.find(':');
  if (colon != std::string::npos) {
    const std::string value = line.substr(colon + 1);
    // For "X-Request-Id:  Ab-7 \r\n" the value is "  Ab-7 \r\n", first is 2 and last is 5, so four
    // characters remain: "Ab-7".
    const auto first = value.find_first_not_of(" \t");
    const auto last = value.find_last_not_of(" \t\r\n");
    headers[lowerCase(line.substr(0, colon))] =
        first == std::string::npos ? "" : value.substr(first, last - first + 1);
  }
  return size * count;
}

// libcurl calls this during idle waits too, so a server that sends nothing can still be cancelled.
// A non-zero result aborts the transfer.
int stopWhenCancelled(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(cancelled)->load() ? 1 : 0;
}

// The colon is part of the comparison, so a longer name that merely starts with Content-Type does
// not count.
bool namesContentType(const std::vector<std::string>& headers) {
  return std::any_of(headers.begin(), headers.end(), [](const std::string& header) {
    return lowerCase(header).rfind("content-type:", 0) == 0;
  });
}

}  // namespace

CurlHandle::CurlHandle() : curl_(curlLibrary().easy_init()) {
  if (!curl_) throw TransferError(CURLE_FAILED_INIT);
}

CurlHandle::~CurlHandle() { curlLibrary().easy_cleanup(curl_); }

TransferResponse CurlHandle::perform(const TransferRequest& request) {
  const CurlLibrary& curl = curlLibrary();
  // Reset keeps the connection cache, so consecutive requests reuse one connection.
  curl.easy_reset(curl_);
  Transfer transfer{curl_, request, {}, nullptr};
  curl.easy_setopt(curl_, CURLOPT_URL, request.url.c_str());
  curl.easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 0L);
  curl.easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
  // Signals belong to the whole process, so a libcurl timeout built on them could disturb other
  // threads.
  curl.easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  if (request.connectTimeout.count() > 0)
    curl.easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
  if (request.totalTimeout.count() > 0)
    curl.easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
  // Fails when the speed stays below 1 byte per second for the given number of seconds.
  if (request.stallTimeout.count() > 0) {
    curl.easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stallTimeout.count()));
  }
  curl.easy_setopt(curl_, CURLOPT_WRITEFUNCTION, receiveBody);
  curl.easy_setopt(curl_, CURLOPT_WRITEDATA, &transfer);
  if (request.collectHeaders) {
    curl.easy_setopt(curl_, CURLOPT_HEADERFUNCTION, receiveHeader);
    curl.easy_setopt(curl_, CURLOPT_HEADERDATA, &transfer.response.headers);
  }
  if (request.cancelled != nullptr) {
    // Progress callbacks are off by default; without this the cancel function would not be called.
    curl.easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, stopWhenCancelled);
    curl.easy_setopt(curl_, CURLOPT_XFERINFODATA, request.cancelled);
  }

  curl_slist* rawHeaders = nullptr;
  for (const auto& header : request.headers) rawHeaders = curl.slist_append(rawHeaders, header.c_str());
  if (request.body) {
    // Without an explicit type libcurl would label the body as a form, and a REST layer would
    // read it as one.
    if (!namesContentType(request.headers))
      rawHeaders = curl.slist_append(rawHeaders, "Content-Type: application/json");
    // A name with nothing after the colon removes a header that libcurl would otherwise add
    // itself.
    rawHeaders = curl.slist_append(rawHeaders, "Expect:");
    // libcurl keeps this pointer without copying the bytes, so the request's body must not change
    // during the call. The explicit size lets a body contain NUL bytes.
    curl.easy_setopt(curl_, CURLOPT_POSTFIELDS, request.body->data());
    curl.easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
  } else {
    curl.easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
  }
  // Takes ownership once the list is complete, because the first append creates its head. libcurl
  // does not copy the list, so it must live past easy_perform; it is freed on return and on a
  // throw.
  const std::unique_ptr<curl_slist, decltype(curl.slist_free_all)> headerList(rawHeaders,
                                                                              curl.slist_free_all);
  curl.easy_setopt(curl_, CURLOPT_HTTPHEADER, headerList.get());
  // The options above already yield POST with a body and GET without. PATCH with a body or DELETE
  // without one needs its name set here.
  if (request.method != (request.body ? "POST" : "GET"))
    curl.easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, request.method.c_str());

  const CURLcode code = curl.easy_perform(curl_);
  // Checked first: a throwing sink also leaves a write error in `code`, which would otherwise hide
  // the real cause.
  if (transfer.sinkFailure) std::rethrow_exception(transfer.sinkFailure);
  if (code != CURLE_OK) throw TransferError(code);
  long status = 0;
  curl.easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
  transfer.response.status = static_cast<int>(status);
  // A member of a local is not moved implicitly, so without std::move the body would be copied.
  return std::move(transfer.response);
}

}  // namespace melliwax::clients
