#pragma once
#include <string_view>

namespace ludara::service {

// The root certificate bundle linked into this build of the service library.
std::string_view rootCertificates();

}  // namespace ludara::service
