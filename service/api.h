#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "service/password_checks.h"
#include "service/releases.h"
#include "service/service.h"
#include "service/store.h"

namespace ludara::server {

using Json = nlohmann::json;

// A refusal that reaches the application as the error body {code, error}.
struct ApiError : std::runtime_error {
  ApiError(int status, std::string code, std::string errorAr = {}, int retryAfterSeconds = 0)
      : std::runtime_error(code), status(status), code(std::move(code)),
        errorAr(std::move(errorAr)), retryAfterSeconds(retryAfterSeconds) {}
  int status;
  std::string code;
  std::string errorAr;
  int retryAfterSeconds;  // sent as Retry-After when above 0
};

// The signed-in caller of an account-bound route.
struct Caller {
  Account account;
  Grants grants;
};

// What every route handler shares.
struct Context {
  const ServiceConfig& config;
  Store& store;
  ReleaseFolder releases;
  PasswordChecks passwordChecks{config.limits.passwordChecksAtOnce, config.limits.passwordChecksPerAddress};

  Millis now() const { return config.clock(); }
  // Adds one to the fixed-window counter of `kind` and `key` and refuses with 429 (and the
  // seconds until the window ends) beyond `most`. The key may come from a client: the store
  // keeps only its digest, whatever its size.
  void limit(std::string_view kind, std::string_view key, int windowSeconds, int most,
             const char* code = "throttled");
  // Refuses as `limit` does once the counter is at `most`, without adding to it.
  void requireBelow(std::string_view kind, std::string_view key, int windowSeconds, int most);
  // Adds one to the counter, whatever it holds.
  void count(std::string_view kind, std::string_view key, int windowSeconds);
  // Forgets the counter of the current window.
  void forget(std::string_view kind, std::string_view key, int windowSeconds);
  // The client's address: the peer's, or, from the trusted front proxy, the one it reports.
  std::string clientAddress(const httplib::Request& request) const;
  // The account behind the request's credential, or the refusal the application maps.
  Caller authenticate(const httplib::Request& request);
};

// The request body as any JSON value, or 400.
Json jsonBody(const httplib::Request& request);
// The request body as a JSON object, or 400.
Json objectBody(const httplib::Request& request);
// Reads one key of a body; a missing key, a value of another type or a text longer than
// `maxBytes` is a 400. Every text is bounded before anything is done with it.
std::string textField(const Json& body, std::string_view key, std::size_t maxBytes = 256);
std::optional<double> numberField(const Json& body, std::string_view key);
bool boolField(const Json& body, std::string_view key);

void replyJson(httplib::Response& response, const Json& body, int status = 200);
void replyError(httplib::Response& response, const ApiError& error);

// ISO 8601 in UTC with milliseconds.
std::string isoTime(Millis millis);

void addAccountRoutes(httplib::Server& server, Context& context);
void addRoomRoutes(httplib::Server& server, Context& context);
inline constexpr const char* kPollPath = "/api/rooms/poll";
void addMaterialRoutes(httplib::Server& server, Context& context);
// The page of the one-time link on which a student chooses the password.
void addPasswordRoutes(httplib::Server& server, Context& context);

using Handler = std::function<Json(const httplib::Request&)>;
// Registers a route whose handler answers a JSON body or throws ApiError.
void addJsonRoute(httplib::Server& server, const char* method, const char* path, Handler handler);

}  // namespace ludara::server
