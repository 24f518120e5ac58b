#include "melliwax/curl_library.h"

#include <dlfcn.h>

#include <future>
#include <stdexcept>
#include <string>

namespace melliwax::clients {

namespace {

template <typename Function>
void bind(void* library, Function& function, const char* name) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (function == nullptr) throw std::runtime_error(std::string("libcurl lacks ") + name);
}

CurlLibrary load() {
  // Local: its symbols stay out of the program's global look-up scope.
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) throw std::runtime_error(std::string("Cannot load libcurl: ") + dlerror());
  CurlLibrary curl{};
  bind(library, curl.easy_init, "curl_easy_init");
  bind(library, curl.easy_cleanup, "curl_easy_cleanup");
  bind(library, curl.easy_reset, "curl_easy_reset");
  bind(library, curl.easy_setopt, "curl_easy_setopt");
  bind(library, curl.easy_perform, "curl_easy_perform");
  bind(library, curl.easy_getinfo, "curl_easy_getinfo");
  bind(library, curl.easy_strerror, "curl_easy_strerror");
  bind(library, curl.easy_escape, "curl_easy_escape");
  bind(library, curl.free, "curl_free");
  bind(library, curl.slist_append, "curl_slist_append");
  bind(library, curl.slist_free_all, "curl_slist_free_all");
  bind(library, curl.url, "curl_url");
  bind(library, curl.url_cleanup, "curl_url_cleanup");
  bind(library, curl.url_get, "curl_url_get");
  bind(library, curl.url_set, "curl_url_set");
  decltype(&::curl_global_init) globalInit = nullptr;
  bind(library, globalInit, "curl_global_init");
  // Before the first handle of any part of the program: all of them come through here.
  if (const CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
    throw std::runtime_error(std::string("libcurl could not start: ") + curl.easy_strerror(code));
  return curl;
}

}  // namespace

const CurlLibrary& curlLibrary() {
  // A load that throws leaves the object uninitialised, so the next call tries again.
  static const CurlLibrary library = load();
  return library;
}

void loadCurlLibraryInBackground() {
  // Kept until exit, whose destruction waits for a load still running.
  static const std::future<void> loading = std::async(std::launch::async, [] {
    try {
      curlLibrary();
    } catch (const std::exception&) {
      // The first user meets the failure again and reports it.
    }
  });
}

}  // namespace melliwax::clients
