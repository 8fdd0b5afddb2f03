/*
 * Request and reply plumbing shared by the JSON routes. `addJsonRoute` wraps a handler so that its
 * returned value, or the `ApiError` it throws, becomes the HTTP reply; body parsing, field
 * readers, rate limits and sign-in all refuse by throwing that one type. The `Context` methods
 * keep their state in the store: hit counters addressed by a hashed bucket and the start of a
 * fixed window, and the token and account that `authenticate` looks up.
 */
#include "service/api.h"

#include <arpa/inet.h>

#include <cmath>
#include <ctime>

#include "service/secrets.h"

namespace ludara::server {
namespace {

// Deeper JSON than any request of the application is refused while parsing, before it could
// make anything recurse.
constexpr int kMaxDepth = 32;

struct TooDeep {};

}  // namespace

Json jsonBody(const httplib::Request& request) {
  const std::string& text = request.body;
  // `depth` counts the containers around the one that starts, so the 33rd level starts at 32.
  auto guard = [](int depth, Json::parse_event_t event, Json&) {
    const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    // Throwing ends the parse at once; returning false would only discard this value and read on
    // through the rest.
    if (opens && depth >= kMaxDepth) throw TooDeep{};
    return true;
  };
  try {
    return Json::parse(text, guard);
  } catch (const TooDeep&) {
    throw ApiError(400, "bad_json");
  } catch (const Json::exception&) {
    throw ApiError(400, "bad_json");
  }
}

namespace {

// Windows are aligned to the clock's zero, not to the first hit, so callers within one window
// compute the same start with nothing stored. With 60 seconds, 125000 gives 125000 - 5000 =
// 120000. `seconds` must not be 0, as it becomes the divisor.
Millis windowStart(Millis now, int seconds) {
  const Millis length = Millis(seconds) * 1000;
  return now - now % length;
}

std::optional<std::string> bearer(const httplib::Request& request) {
  const std::string header = request.get_header_value("Authorization");
  constexpr std::string_view kScheme = "Bearer ";
  // A missing header reads as an empty string and fails this comparison too. "Bearer " with
  // nothing after it passes and yields an empty credential, which `authenticate` refuses.
  if (header.compare(0, kScheme.size(), kScheme) != 0) return std::nullopt;
  return header.substr(kScheme.size());
}

const char* const kSignInAgain = "انتهت صلاحية الدخول — سجّل الدخول من جديد.";

}  // namespace

namespace {

std::string bucketOf(std::string_view kind, std::string_view key) {
  std::string bucket(kind);
  bucket += ':';
  bucket += sha256Hex(key);
  return bucket;
}

// Whole seconds until the window ends, at least one.
int secondsLeft(Millis now, int windowSeconds) {
  const Millis end = windowStart(now, windowSeconds) + Millis(windowSeconds) * 1000;
  // Adding 999 rounds up: 54001 ms left gives 55, and the window's last millisecond gives 1, so a
  // throttled reply always carries a positive Retry-After.
  return int((end - now + 999) / 1000);
}

bool isAddress(const std::string& text) {
  unsigned char bytes[16];
  return inet_pton(AF_INET, text.c_str(), bytes) == 1 || inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

}  // namespace

void Context::limit(std::string_view kind, std::string_view key, int windowSeconds, int most,
                    const char* code) {
  const Millis t = now();
  // The hit is recorded before the comparison, so refused calls count as well.
  if (store.countHit(bucketOf(kind, key), windowStart(t, windowSeconds)) > most)
    throw ApiError(429, code, {}, secondsLeft(t, windowSeconds));
}

void Context::requireBelow(std::string_view kind, std::string_view key, int windowSeconds, int most) {
  const Millis t = now();
  if (store.hits(bucketOf(kind, key), windowStart(t, windowSeconds)) >= most)
    throw ApiError(429, "throttled", {}, secondsLeft(t, windowSeconds));
}

void Context::count(std::string_view kind, std::string_view key, int windowSeconds) {
  store.countHit(bucketOf(kind, key), windowStart(now(), windowSeconds));
}

// `windowSeconds` must equal the one used when counting, since it determines the window start that
// finds the counter.
void Context::forget(std::string_view kind, std::string_view key, int windowSeconds) {
  store.forgetHits(bucketOf(kind, key), windowStart(now(), windowSeconds));
}

std::string Context::clientAddress(const httplib::Request& request) const {
  if (config.trustedProxy.empty() || request.remote_addr != config.trustedProxy)
    return request.remote_addr;
  // The proxy appends the address it saw last; anything before it is what the client claimed.
  std::string reported = request.get_header_value("X-Forwarded-For");
  reported.erase(0, reported.find_last_of(',') == std::string::npos ? 0 : reported.find_last_of(',') + 1);
  reported.erase(0, reported.find_first_not_of(' '));
  reported.erase(reported.find_last_not_of(' ') + 1);
  return isAddress(reported) ? reported : request.remote_addr;
}

Caller Context::authenticate(const httplib::Request& request) {
  const auto credential = bearer(request);
  // The size is capped before the digest is computed and the store is asked.
  if (!credential || credential->empty() || credential->size() > 128) throw ApiError(401, "unauthorized");
  const auto token = store.token(tokenDigest(*credential));
  if (!token) throw ApiError(401, "unauthorized");
  auto account = store.accountById(token->accountId);
  // "revoked" tells the student the account is suspended; a sign-in that was revoked (a new
  // password, the administrator's revoke) or that ended only needs a new sign-in.
  if (!account || account->suspended) throw ApiError(403, "revoked");
  const Millis t = now();
  // Tested after suspension, so a suspended account gets 403 even when its token has also expired.
  // An expiry equal to the current millisecond already counts as ended.
  if (token->revoked || token->expiresAt <= t || (account->expiresAt && *account->expiresAt <= t))
    throw ApiError(401, "unauthorized", kSignInAgain);
  // Charged only once the sign-in holds, so requests with a dead token use up none of the
  // account's allowance.
  limit("account", account->id, 60, config.limits.perAccountPerMinute);
  Grants grants = store.grantsInForce(account->id, t);
  return {std::move(*account), grants};
}

Json objectBody(const httplib::Request& request) {
  Json body = jsonBody(request);
  if (!body.is_object()) throw ApiError(400, "bad_request");
  return body;
}

std::string textField(const Json& body, std::string_view key, std::size_t maxBytes) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_string()) throw ApiError(400, "bad_request");
  const auto& text = it->get_ref<const std::string&>();
  // Counts bytes, not characters: Arabic letters take two bytes each in UTF-8, so 256 bytes hold
  // 128 of them.
  if (text.size() > maxBytes) throw ApiError(400, "bad_request");
  return text;
}

// Unlike the text and boolean readers, this one accepts a missing key or a null as "no value";
// only a value of another type is refused.
std::optional<double> numberField(const Json& body, std::string_view key) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_number()) throw ApiError(400, "bad_request");
  const double value = it->get<double>();
  if (!std::isfinite(value)) throw ApiError(400, "bad_request");
  return value;
}

bool boolField(const Json& body, std::string_view key) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_boolean()) throw ApiError(400, "bad_request");
  return it->get<bool>();
}

void replyJson(httplib::Response& response, const Json& body, int status) {
  response.status = status;
  // Moved, not copied as set_content would.
  response.body = body.dump();
  // Headers are a multimap and `set_header` adds to it, so an earlier Content-Type would otherwise
  // be sent alongside this one.
  response.headers.erase("Content-Type");
  response.set_header("Content-Type", "application/json");
}

void replyError(httplib::Response& response, const ApiError& error) {
  Json body = {{"code", error.code}};
  if (!error.errorAr.empty()) body["error"] = error.errorAr;
  if (error.retryAfterSeconds > 0)
    response.set_header("Retry-After", std::to_string(error.retryAfterSeconds));
  replyJson(response, body, error.status);
}

std::string isoTime(Millis millis) {
  const std::time_t seconds = std::time_t(millis / 1000);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char buffer[64];
  // `tm_year` counts from 1900 and `tm_mon` from 0. For example, 1500 gives
  // 1970-01-01T00:00:01.500Z.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                int(millis % 1000));
  return buffer;
}

void addJsonRoute(httplib::Server& server, const char* method, const char* path,
                  Handler handler) {
  auto answer = [handler = std::move(handler)](const httplib::Request& req,
                                               httplib::Response& res) {
    try {
      // The handler runs before the response is touched, so a refusal starts from an unwritten
      // reply. Exceptions other than `ApiError` pass through to the server.
      replyJson(res, handler(req));
    } catch (const ApiError& error) {
      replyError(res, error);
    }
  };
  // Any method other than the exact text "GET" is registered as POST.
  if (std::string_view(method) == "GET") server.Get(path, answer);
  else server.Post(path, answer);
}

}  // namespace ludara::server
