/*
 * Supplies the settings for an exchange; at 1000 ms per second, 20 becomes 20000 ms.
 */
#include "core/service/root_certificates.h"
#include "core/service/service_settings.h"

namespace ludara::service {

ServiceSettings serviceSettings() {
  return {LUDARA_SERVICE_BASE_URL, rootCertificates(), std::chrono::milliseconds(1000), {}};
}

}  // namespace ludara::service
