#pragma once
#include <webkit2/webkit2.h>

namespace ludara::shell {

// Serves the embedded assets under the application's own scheme, each response carrying the
// content-security policy. Nothing is read from disk.
void registerAssetScheme(WebKitWebContext* context);

}  // namespace ludara::shell
