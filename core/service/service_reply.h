#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/bridge/json.h"

namespace ludara::service {

// A ServiceReply with `ok` false: `ok`, `failure`, then `message` only when there is a
// sentence to show.
Json serviceReplyFailure(std::string_view code, const std::optional<std::string>& message = {});

// A ServiceReply with `ok` true: `ok`, `body`.
Json serviceReplySuccess(Json body);

}  // namespace ludara::service
