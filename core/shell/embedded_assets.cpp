/*
 * Strips leading slashes, then scans the table for an exact, case-sensitive match: "//assets/x.js"
 * finds "assets/x.js", "/Index.html" does not find "index.html".
 */
#include "core/shell/embedded_assets.h"

namespace ludara::shell {

const EmbeddedAsset* findAsset(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) path = "index.html";
  for (std::size_t i = 0; i < kEmbeddedAssetCount; ++i) {
    if (path == kEmbeddedAssets[i].path) return &kEmbeddedAssets[i];
  }
  return nullptr;
}

}  // namespace ludara::shell
