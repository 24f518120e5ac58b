// libcurl, loaded when it is first needed rather than with the program. It brings two dozen
// libraries of its own (TLS, LDAP, Kerberos, SSH, RTMP): loaded with the program they made a
// quarter of the dynamic loader's work before main() and 2.5 MiB resident, and a session that
// never goes online never needs them.
#pragma once

#include <curl/curl.h>

namespace melliwax::clients {

// The libcurl functions melliwax calls.
struct CurlLibrary {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_reset) easy_reset;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_easy_escape) easy_escape;
  decltype(&::curl_free) free;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_url) url;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_url_set) url_set;
};

// libcurl, loaded and globally set up (curl_global_init) by the first call, whichever thread
// makes it; the calls that meet it loading wait for it. Throws std::runtime_error when it cannot
// be loaded, and the next call tries again.
const CurlLibrary& curlLibrary();

// Starts loading libcurl on a thread of its own, so that its first user need not wait for it.
void loadCurlLibraryInBackground();

}  // namespace melliwax::clients
