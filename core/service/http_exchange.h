#pragma once
#include <optional>
#include <string>

#include "core/service/service_settings.h"

namespace ludara::service {

enum class Method { Get, Post };

struct HttpRequest {
  Method method = Method::Get;
  std::string url;
  // Sent as "Authorization: Bearer <credential>" when present.
  std::optional<std::string> credential;
  // Sent as the body, with Content-Type application/json, when present.
  std::optional<std::string> jsonBody;
  // For the whole exchange, from sending to the last byte of the body.
  int timeoutSeconds = 20;
  // Stop at the headers of a response outside 200-299 instead of reading its body.
  bool skipErrorBody = false;
};

// How far one exchange got, and what it brought back.
struct HttpOutcome {
  enum class Stage {
    NotPrepared,  // the request could not be built
    NoResponse,   // not sent, refused, or no response headers before the time-out
    BodyBroken,   // the headers arrived but the body did not arrive whole
    Complete,
  };
  Stage stage = Stage::NotPrepared;
  long status = 0;
  std::string body;
  // The response's Retry-After when it gives a number of seconds (a date is not read).
  std::optional<long> retryAfterSeconds;
};

// One HTTPS exchange over a client of its own, which is gone when the call returns: no
// connection, cookie or cache outlives it. Redirects are not followed. Server certificates
// are checked against the settings' root certificates only.
HttpOutcome exchange(const HttpRequest& request, const ServiceSettings& settings);

}  // namespace ludara::service
