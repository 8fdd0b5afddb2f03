/*
 * Builds the two replies, where `ok` tells whether to read `body` or `failure`; a success body is
 * moved in, not copied.
 */
#include "core/service/service_reply.h"

namespace ludara::service {

Json serviceReplyFailure(std::string_view code, const std::optional<std::string>& message) {
  Json reply = {{"ok", false}, {"failure", code}};
  if (message) reply["message"] = *message;
  return reply;
}

Json serviceReplySuccess(Json body) {
  Json reply = {{"ok", true}};
  reply["body"] = std::move(body);
  return reply;
}

}  // namespace ludara::service
