#include "core/service/sha256.h"

#include <glib.h>

#include <memory>

namespace ludara::service {

// GLib's digest rather than OpenSSL's: GLib is loaded already, and OpenSSL then comes in only with
// libcurl, when the service is first reached.
std::string sha256Hex(std::string_view bytes) {
  const std::unique_ptr<gchar, decltype(&g_free)> hex(
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()),
                                  bytes.size()),
      g_free);
  return hex.get();
}

}  // namespace ludara::service
