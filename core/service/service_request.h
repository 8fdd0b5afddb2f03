#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/bridge/json.h"
#include "core/service/http_exchange.h"

namespace ludara::service {

// One call to the vendor's web service at `path` (beginning with "/") under the built-in base
// URL. Always answers with a ServiceReply; blocks for up to `timeoutSeconds`, so it runs on a
// worker thread. The credential is used for this call only and never written anywhere.
Json serviceRequest(Method method, std::string_view path,
                    const std::optional<std::string>& credential,
                    const std::optional<Json>& body, int timeoutSeconds);

// The ServiceReply for how one exchange ended: the failure of its stage, the service's own code
// and sentence from the error body of a status outside 200-299 (else the status's kind), or the
// body of a success as parsed.
Json serviceReplyFor(const HttpOutcome& outcome);

}  // namespace ludara::service
