#pragma once
#include <curl/curl.h>

namespace ludara::service {

// The libcurl functions the exchanges call. libcurl is opened on the first exchange rather than
// linked: with the TLS, LDAP, SSH and RTMP libraries it brings it holds about 4.5 MB in the main
// process, and most sessions never reach the service.
struct CurlLibrary {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_url) url;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_cleanup) url_cleanup;
};

// libcurl opened and initialised once per process (thread-safe), or nullptr when it cannot be
// found or started; later calls give the same answer.
const CurlLibrary* curlLibrary();

}  // namespace ludara::service
