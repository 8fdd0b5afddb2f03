#include "core/service/service_request.h"

#include "core/bridge/json_limits.h"
#include "core/service/service_reply.h"

namespace ludara::service {
namespace {

bool isSuccess(long status) { return status >= 200 && status <= 299; }

std::string_view statusKind(long status) {
  if (status == 401 || status == 403) return "auth";
  if (status == 429) return "limit";
  return "failed";
}

// The service's error body: an object whose `code` and `error`, when present and not null,
// are texts. Anything else counts as no error body at all.
struct ErrorBody {
  std::optional<std::string> code;
  std::optional<std::string> error;
};

std::optional<ErrorBody> readErrorBody(const std::string& text) {
  const std::optional<Json> value = parseOutsideJson(text);
  if (!value || !value->is_object()) return std::nullopt;
  ErrorBody parsed;
  for (auto [key, field] : {std::pair{"code", &parsed.code}, std::pair{"error", &parsed.error}}) {
    auto it = value->find(key);
    if (it == value->end() || it->is_null()) continue;
    if (!it->is_string()) return std::nullopt;
    *field = it->get<std::string>();
  }
  return parsed;
}

Json errorFailure(const HttpOutcome& outcome) {
  const std::string_view kind = statusKind(outcome.status);
  if (outcome.stage != HttpOutcome::Stage::Complete) return serviceReplyFailure(kind);
  const auto error = readErrorBody(outcome.body);
  if (!error) return serviceReplyFailure(kind);
  const bool ownCode = error->code && !error->code->empty();
  return serviceReplyFailure(ownCode ? std::string_view(*error->code) : kind, error->error);
}

// The wait the service asked for goes to the page with the failure, so that a refusal such as a
// throttled sign-in can say when to try again.
Json errorReply(const HttpOutcome& outcome) {
  Json reply = errorFailure(outcome);
  if (outcome.retryAfterSeconds) reply["retryAfter"] = *outcome.retryAfterSeconds;
  return reply;
}

Json successReply(const HttpOutcome& outcome) {
  if (outcome.stage != HttpOutcome::Stage::Complete) return serviceReplyFailure("failed");
  // Too deep a body counts as unreadable: the reply is written out to the page recursively.
  std::optional<Json> body = parseOutsideJson(outcome.body);
  if (!body) return serviceReplyFailure("failed");
  return serviceReplySuccess(std::move(*body));
}

}  // namespace

Json serviceRequest(Method method, std::string_view path,
                    const std::optional<std::string>& credential,
                    const std::optional<Json>& body, int timeoutSeconds) {
  const ServiceSettings settings = serviceSettings();
  HttpRequest request;
  request.method = method;
  request.url = std::string(settings.baseUrl) + std::string(path);
  request.credential = credential;
  request.timeoutSeconds = timeoutSeconds;
  if (body) {
    try {
      request.jsonBody = body->dump();
    } catch (const Json::exception&) {
      return serviceReplyFailure("failed");  // text that is not UTF-8 cannot be written as JSON
    }
  }
  return serviceReplyFor(exchange(request, settings));
}

Json serviceReplyFor(const HttpOutcome& outcome) {
  switch (outcome.stage) {
    case HttpOutcome::Stage::NotPrepared: return serviceReplyFailure("failed");
    case HttpOutcome::Stage::NoResponse: return serviceReplyFailure("offline");
    default: break;
  }
  return isSuccess(outcome.status) ? successReply(outcome) : errorReply(outcome);
}

}  // namespace ludara::service
