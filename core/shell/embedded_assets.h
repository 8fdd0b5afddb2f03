#pragma once
#include <cstddef>
#include <string_view>

namespace ludara::shell {

// One web asset linked into the executable, gzip-compressed.
struct EmbeddedAsset {
  const char* path;  // relative to the page origin, without a leading slash
  const char* mime;
  const unsigned char* gzipData;
  std::size_t gzipSize;
};

extern const EmbeddedAsset kEmbeddedAssets[];
extern const std::size_t kEmbeddedAssetCount;

// The asset for a request path ("/index.html", "assets/x.js"); "" and "/" mean index.html.
// Null when there is none.
const EmbeddedAsset* findAsset(std::string_view path);

}  // namespace ludara::shell
