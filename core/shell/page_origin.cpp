/*
 * Decides by plain prefix comparison whether an address is the application's own, and bases the
 * camera answer on that same test, so the two change together.
 */
#include "core/shell/page_origin.h"

#include <string>

#include "core/app_config.h"

namespace ludara::shell {

bool isOwnPageAddress(std::string_view uri, PageSource source) {
  if (uri.starts_with(std::string(config::kOrigin) + "/")) return true;
  return source == PageSource::DevServer && uri.starts_with(config::kDevPageAddress);
}

bool allowsCapture(std::string_view pageUri, bool video, bool audio, PageSource source) {
  return video && !audio && isOwnPageAddress(pageUri, source);
}

}  // namespace ludara::shell
