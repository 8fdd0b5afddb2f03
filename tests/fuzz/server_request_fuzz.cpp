// The reference service's request handling: any body, any credential and any path suffix sent
// over HTTPS to every route of a service in this process, on its own SQLite store. The service
// must answer every request, never with its internal-error reply, and every refusal must be the
// {code, error} body the application reads.
//
// Input: byte 0 picks the route, byte 1 the credential (none, a signed-in account's, a revoked
// one's, or the next line of the input as the credential), and the rest is the body (for GET
// routes, appended to the path).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/fuzz/fuzz_check.h"
#include "tests/server/harness.h"

namespace {

using ludara::server::Limits;
using ludara::server::testing::Harness;
using Json = nlohmann::json;

struct Route {
  const char* method;
  const char* path;
};

constexpr Route kRoutes[] = {
    {"POST", "/api/auth/login"},    {"POST", "/api/auth/request"},   {"GET", "/api/friends"},
    {"POST", "/api/friends/request"}, {"POST", "/api/friends/respond"}, {"POST", "/api/rooms/create"},
    {"POST", "/api/rooms/join"},    {"POST", "/api/rooms/poll"},     {"POST", "/api/rooms/start"},
    {"POST", "/api/rooms/leave"},   {"POST", "/api/assist"},         {"POST", "/api/assist/mic"},
    {"POST", "/api/telemetry"},     {"GET", "/api/version"},         {"GET", "/dl/"},
    {"GET", "/download"},           {"POST", "/api/unknown"},
};

// Limits out of the way, so that inputs reach the handlers instead of the throttle.
Limits openLimits() {
  Limits limits;
  constexpr int kMany = 1 << 30;
  limits.perAddressPerMinute = limits.perAccountPerMinute = kMany;
  limits.signInsPerNameAndAddress = limits.signInsPerName = limits.signInsPerAddress = kMany;
  limits.accountRequestsPerAddressPerHour = kMany;
  limits.assistPerAccountPerDay = limits.assistPerDay = limits.telemetryPerAccountPerDay = kMany;
  return limits;
}

struct World {
  Harness harness{"sqlite", openLimits()};
  std::string token;
  std::string revoked;
  std::unique_ptr<httplib::SSLClient> client;

  World() {
    harness.addAccount("layla", "correct horse", {"assist", "telemetry"});
    harness.addAccount("omar", "battery staple");
    token = harness.signIn("layla", "correct horse");
    revoked = harness.signIn("omar", "battery staple");
    harness.store().revokeTokens(harness.store().accountByName("omar")->id);
    client = std::make_unique<httplib::SSLClient>("127.0.0.1", harness.port());
    client->set_ca_cert_path(ludara::server::testing::pkiFile("test_root.pem").c_str());
    client->enable_server_certificate_verification(true);
    client->set_keep_alive(true);
    // Headers and body go out in separate writes; without this each waits for a delayed ACK.
    client->set_tcp_nodelay(true);
  }
};

World& world() {
  static World w;
  return w;
}

std::optional<std::string> credential(std::uint8_t choice, std::string_view& rest, const World& w) {
  switch (choice % 4) {
    case 0: return std::nullopt;
    case 1: return w.token;
    case 2: return w.revoked;
    default: {
      const std::size_t end = rest.find('\n');
      std::string own(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      return own;
    }
  }
}

// Every byte outside the unreserved set as %XX, so that the request line stays one line.
std::string percentEncoded(std::string_view text) {
  constexpr std::string_view kUnreserved =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/";
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (kUnreserved.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

void checkAnswer(const Route& route, const httplib::Result& result) {
  const std::string name = std::string(route.method) + " " + route.path;
  ludara::fuzz::expect(static_cast<bool>(result), (name + ": the service did not answer").c_str());
  const int status = result->status;
  ludara::fuzz::expect(status != 500, (name + ": ended in the internal-error reply").c_str());
  if (status < 400) return;
  const Json body = Json::parse(result->body, nullptr, false);
  const bool coded = body.is_object() && body.contains("code") && body["code"].is_string();
  ludara::fuzz::expect(coded, (name + ": refused with " + std::to_string(status) +
                               " without a code: " + result->body.substr(0, 200)).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  World& w = world();
  const Route& route = kRoutes[data[0] % std::size(kRoutes)];
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::optional<std::string> token = credential(data[1], rest, w);
  httplib::Headers headers;
  // A credential that could not travel in a header is the client's fault, not the service's.
  if (token && token->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return 0;
  if (token) headers.emplace("Authorization", "Bearer " + *token);
  if (std::string_view(route.method) == "GET") {
    std::string path = std::string(route.path) + percentEncoded(rest);
    checkAnswer(route, w.client->Get(path.c_str(), headers));
  } else {
    checkAnswer(route, w.client->Post(route.path, headers, std::string(rest), "application/json"));
  }
  return 0;
}
