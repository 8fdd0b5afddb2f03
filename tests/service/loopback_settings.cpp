// The settings of the service library's test build: the same client, pointed at the loopback
// test service and trusting only the test root, with time-outs a tenth of their real length.
#include <atomic>
#include <string>

#include "core/service/root_certificates.h"
#include "core/service/service_settings.h"
#include "tests/service/loopback.h"

namespace ludara::service {
namespace {
std::atomic<int> g_port{0};
}

void loopback::usePort(int port) { g_port = port; }

ServiceSettings serviceSettings() {
  return {"https://service.ludara.test", rootCertificates(), std::chrono::milliseconds(100),
          "::127.0.0.1:" + std::to_string(g_port.load())};
}

}  // namespace ludara::service
