/*
 * Loads libcurl at run time and fills one table with the functions the exchanges call. curlLibrary
 * runs open on its first call and keeps the answer for good. A missing library, a missing function
 * or a failed global start all give nullptr, so callers test the pointer before they use the
 * table.
 */
#include "core/service/curl_library.h"

#include <dlfcn.h>

namespace ludara::service {
namespace {

// The name libcurl's package installs under; the same for every libcurl with this interface.
constexpr const char* kLibraryName = "libcurl.so.4";

template <typename Function>
bool find(void* library, const char* name, Function& function) {
  // Function is deduced from the field passed in, which gives dlsym's untyped address the
  // signature from curl.h.
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const CurlLibrary* open() {
  // Never closed: libcurl keeps global state for the life of the process.
  void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  static CurlLibrary curl;
  decltype(&::curl_global_init) globalInit = nullptr;
  const bool found = find(library, "curl_global_init", globalInit) &&
                     find(library, "curl_easy_init", curl.easy_init) &&
                     find(library, "curl_easy_setopt", curl.easy_setopt) &&
                     find(library, "curl_easy_perform", curl.easy_perform) &&
                     find(library, "curl_easy_getinfo", curl.easy_getinfo) &&
                     find(library, "curl_easy_cleanup", curl.easy_cleanup) &&
                     find(library, "curl_slist_append", curl.slist_append) &&
                     find(library, "curl_slist_free_all", curl.slist_free_all) &&
                     find(library, "curl_url", curl.url) &&
                     find(library, "curl_url_set", curl.url_set) &&
                     find(library, "curl_url_cleanup", curl.url_cleanup);
  // found is tested first because globalInit may still be null; a partly filled table is not
  // handed out.
  if (!found || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return &curl;
}

}  // namespace

const CurlLibrary* curlLibrary() {
  static const CurlLibrary* const library = open();
  return library;
}

}  // namespace ludara::service
