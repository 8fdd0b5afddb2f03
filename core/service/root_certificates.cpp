#include "core/service/root_certificates.h"

// Bounds of the bundle that the generated assembler file includes at build time.
extern "C" const char ludara_service_roots_begin[];
extern "C" const char ludara_service_roots_end[];

namespace ludara::service {

std::string_view rootCertificates() {
  return {ludara_service_roots_begin,
          static_cast<std::size_t>(ludara_service_roots_end - ludara_service_roots_begin)};
}

}  // namespace ludara::service
