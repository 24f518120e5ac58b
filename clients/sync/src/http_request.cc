#include "http_request.h"

#include <curl/curl.h>
#include <melliwax/url_check.h>

#include <memory>

namespace melliwax::sync {

namespace {

struct Transfer {
  const std::function<void(std::string_view)>* onBody = nullptr;
  CURL* curl = nullptr;
  HttpResult result;
};

size_t receive(char* data, size_t size, size_t count, void* target) {
  auto& transfer = *static_cast<Transfer*>(target);
  long status = 0;
  curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status == 200 && transfer.onBody != nullptr && *transfer.onBody) {
    (*transfer.onBody)(std::string_view(data, size * count));
  } else {
    transfer.result.body.append(data, size * count);
  }
  return size * count;
}

int stopWhenCancelled(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(cancelled)->load() ? 1 : 0;
}

}  // namespace

HttpResult performRequest(const HttpRequestSpec& spec, const std::atomic<bool>& cancelled,
                          const std::function<void(std::string_view)>& onBody) {
  const std::string refusal = clients::refusalOf(spec.url, "sync service");
  if (!refusal.empty()) throw TransportError(refusal);
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw TransportError("libcurl could not be initialised");
  Transfer transfer;
  transfer.onBody = &onBody;
  transfer.curl = curl.get();
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, spec.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(spec.connectTimeout.count()));
  if (spec.totalTimeout.count() > 0) {
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(spec.totalTimeout.count()));
  }
  if (spec.stallTimeout.count() > 0) {
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(spec.stallTimeout.count()));
  }
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receive);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, stopWhenCancelled);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &cancelled);

  curl_slist* rawHeaders = nullptr;
  for (const auto& header : spec.headers) rawHeaders = curl_slist_append(rawHeaders, header.c_str());
  if (spec.body) {
    rawHeaders = curl_slist_append(rawHeaders, "Content-Type: application/json");
    rawHeaders = curl_slist_append(rawHeaders, "Expect:");
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, spec.body->data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(spec.body->size()));
  }
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(rawHeaders, curl_slist_free_all);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());

  const CURLcode code = curl_easy_perform(handle);
  if (code != CURLE_OK) {
    throw TransportError(code == CURLE_ABORTED_BY_CALLBACK
                             ? "the request was cancelled"
                             : std::string("the transfer failed: ") + curl_easy_strerror(code));
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  transfer.result.status = static_cast<int>(status);
  return transfer.result;
}

}  // namespace melliwax::sync
