#pragma once
#include <chrono>
#include <string>
#include <string_view>

namespace ludara::service {

// What the build fixes about the service: nothing here is read from the environment or from
// files when the Core runs.
struct ServiceSettings {
  // "https://" and the host, without a trailing slash.
  std::string_view baseUrl;
  // The public root certificates (PEM) that server certificates are checked against.
  std::string_view rootCertificates;
  // How long one second of a call's time-out lasts. Test builds shorten it so that the
  // time-outs can be watched expiring.
  std::chrono::milliseconds timeoutSecond{1000};
  // Empty in the application. A test build sends every connection to its loopback server
  // ("host:port:127.0.0.1:port" in libcurl's connect-to form) instead of resolving the host.
  std::string connectTo;
};

ServiceSettings serviceSettings();

}  // namespace ludara::service
