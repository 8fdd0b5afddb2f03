#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "service/releases.h"
#include "service/service.h"
#include "service/store.h"

namespace ludara::server {

using Json = nlohmann::json;

// A refusal that reaches the application as the error body {code, error}.
struct ApiError : std::runtime_error {
  ApiError(int status, std::string code, std::string errorAr = {})
      : std::runtime_error(code), status(status), code(std::move(code)),
        errorAr(std::move(errorAr)) {}
  int status;
  std::string code;
  std::string errorAr;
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

  Millis now() const { return config.clock(); }
  // Adds one to a fixed-window counter and refuses with 429 "throttled" beyond `limit`.
  void limit(const std::string& bucket, int windowSeconds, int limit, std::string code = "throttled");
  // The account behind the request's credential, or the refusal the application maps.
  Caller authenticate(const httplib::Request& request);
};

// The request body as any JSON value, or 400.
Json jsonBody(const httplib::Request& request);
// The request body as a JSON object, or 400.
Json objectBody(const httplib::Request& request);
// Reads one key of a body; a missing key or a value of another type is a 400.
std::string textField(const Json& body, std::string_view key);
std::optional<double> numberField(const Json& body, std::string_view key);
bool boolField(const Json& body, std::string_view key);

void replyJson(httplib::Response& response, const Json& body, int status = 200);
void replyError(httplib::Response& response, const ApiError& error);

// ISO 8601 in UTC with milliseconds.
std::string isoTime(Millis millis);

void addAccountRoutes(httplib::Server& server, Context& context);
void addRoomRoutes(httplib::Server& server, Context& context);
void addMaterialRoutes(httplib::Server& server, Context& context);

using Handler = std::function<Json(const httplib::Request&)>;
// Registers a route whose handler answers a JSON body or throws ApiError.
void addJsonRoute(httplib::Server& server, const char* method, const char* path, Handler handler);

}  // namespace ludara::server
