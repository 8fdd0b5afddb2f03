/*
 * Checks the service client below the command layer: how an HTTP exchange, complete or broken,
 * becomes one JSON reply, and whom the client agrees to talk to. The first test gives each case
 * its own path on one server, starts all the calls at once and then compares the replies in table
 * order. The second uses servers that must not be believed, and expects the same `offline` reply
 * as when nobody listens. The port must be set before a call starts, because the client's settings
 * read it from a variable shared by the process.
 */
#include "core/service/service_request.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "tests/service/loopback.h"
#include "tests/service/test_server.h"

namespace ludara::testing {
namespace {

using service::Method;
using service::serviceRequest;
using Delivery = Reply::Delivery;

// Same contents as `answer`, but the server may cut the body short or withhold the whole response.
Reply delivered(Delivery delivery, int status, std::string body) {
  Reply r = answer(status, std::move(body));
  r.delivery = delivery;
  return r;
}

// Lists inside lists with nothing in them: a depth of 2 gives `[[]]`.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

Json get(const std::string& path) {
  return serviceRequest(Method::Get, path, std::nullopt, std::nullopt, 20);
}

// Takes the reply by value, so one base such as `throttled` can be reused with a different header
// in each case.
Reply withHeader(Reply reply, std::string name, std::string value) {
  reply.headers.emplace_back(std::move(name), std::move(value));
  return reply;
}

TEST(ServiceRequest, MapsEveryResponseToOneReply) {
  const std::string bigText(1 << 20, 'x');
  const Reply redirect = withHeader(answer(302, ""), "Location", "/elsewhere");
  const Reply throttled = answer(429, R"({"code":"throttled"})");
  struct Case {
    const char* name;
    Reply reply;
    std::string expected;  // the whole reply, keys in order
  };
  // The status picks a default failure: `auth` for 401 and 403, `limit` for 429, otherwise
  // `failed`. A non-empty text `code` replaces it, and a text `error` becomes the message even
  // when empty. If `code` has the wrong type, the message is dropped as well. A body that cannot
  // be read leaves the default, so 401 with 300 levels gives `auth`. A wait is reported only on
  // failures and only as a plain number of seconds: `  60 ` gives 60, while `-5`, a date or
  // `9999999999` is left out.
  const std::vector<Case> cases = {
      {"200 object keeps its key order", answer(200, R"({"z":1,"a":{"y":2,"b":[3]}})"),
       R"({"ok":true,"body":{"z":1,"a":{"y":2,"b":[3]}}})"},
      {"200 null", answer(200, " null\n"), R"({"ok":true,"body":null})"},
      {"201 list", answer(201, R"([1,"x"])"), R"({"ok":true,"body":[1,"x"]})"},
      {"200 large body", answer(200, "\"" + bigText + "\""),
       R"({"ok":true,"body":")" + bigText + "\"}"},
      {"200 empty", answer(200, ""), R"({"ok":false,"failure":"failed"})"},
      {"200 plain text", answer(200, "hello", "text/plain"), R"({"ok":false,"failure":"failed"})"},
      {"200 two values", answer(200, "{} {}"), R"({"ok":false,"failure":"failed"})"},
      {"200 nested to the limit", answer(200, nested(256)), R"({"ok":true,"body":)" + nested(256) + "}"},
      {"200 nested one level more", answer(200, nested(257)), R"({"ok":false,"failure":"failed"})"},
      {"200 KB of brackets", answer(200, nested(100000)), R"({"ok":false,"failure":"failed"})"},
      {"401 nested too deep", answer(401, R"({"code":"bad_creds","x":)" + nested(300) + "}"),
       R"({"ok":false,"failure":"auth"})"},
      {"200 not UTF-8", answer(200, "\"\xff\""), R"({"ok":false,"failure":"failed"})"},
      {"200 breaks mid-body", delivered(Delivery::BreakMidBody, 200, R"({"long":")" + bigText + "\"}"),
       R"({"ok":false,"failure":"failed"})"},
      {"200 stalls mid-body until the time-out", delivered(Delivery::StallMidBody, 200, R"({"a":1})"),
       R"({"ok":false,"failure":"failed"})"},
      {"401 service code and sentence",
       answer(401, R"({"code":"bad_creds","error":"كلمة المرور غير صحيحة."})"),
       R"({"ok":false,"failure":"bad_creds","message":"كلمة المرور غير صحيحة."})"},
      {"401 empty code", answer(401, R"({"code":""})"), R"({"ok":false,"failure":"auth"})"},
      {"401 empty code with a sentence", answer(401, R"({"code":"","error":"Later."})"),
       R"({"ok":false,"failure":"auth","message":"Later."})"},
      {"401 plain text", answer(401, "Unauthorized", "text/plain"), R"({"ok":false,"failure":"auth"})"},
      {"401 breaks mid-body", delivered(Delivery::BreakMidBody, 401, R"({"code":"bad_creds"})"),
       R"({"ok":false,"failure":"auth"})"},
      {"403 service code", answer(403, R"({"code":"revoked"})"), R"({"ok":false,"failure":"revoked"})"},
      {"403 other keys only", answer(403, R"({"detail":"no"})"), R"({"ok":false,"failure":"auth"})"},
      {"429 no body", answer(429, "", ""), R"({"ok":false,"failure":"limit"})"},
      {"429 service code", answer(429, R"({"code":"quota_user","error":"Enough for today."})"),
       R"({"ok":false,"failure":"quota_user","message":"Enough for today."})"},
      {"500 only error", answer(500, R"({"error":"Down for maintenance."})"),
       R"({"ok":false,"failure":"failed","message":"Down for maintenance."})"},
      {"500 empty error", answer(500, R"({"error":""})"),
       R"({"ok":false,"failure":"failed","message":""})"},
      {"500 code not text", answer(500, R"({"code":7,"error":"x"})"), R"({"ok":false,"failure":"failed"})"},
      {"500 nulls", answer(500, R"({"code":null,"error":null})"), R"({"ok":false,"failure":"failed"})"},
      {"500 list", answer(500, "[]"), R"({"ok":false,"failure":"failed"})"},
      {"418 service code", answer(418, R"({"code":"teapot"})"), R"({"ok":false,"failure":"teapot"})"},
      {"429 with the wait in seconds", withHeader(throttled, "Retry-After", "540"),
       R"({"ok":false,"failure":"throttled","retryAfter":540})"},
      {"429 with the wait, no body", withHeader(answer(429, "", ""), "retry-after", "  60 "),
       R"({"ok":false,"failure":"limit","retryAfter":60})"},
      {"429 with the wait and a sentence",
       withHeader(answer(429, R"({"code":"quota_user","error":"Enough."})"), "RETRY-AFTER", "0"),
       R"({"ok":false,"failure":"quota_user","message":"Enough.","retryAfter":0})"},
      {"429 with a date to wait until", withHeader(throttled, "Retry-After", "Fri, 18 Dec 2026 09:00:00 GMT"),
       R"({"ok":false,"failure":"throttled"})"},
      {"429 with a wait that is not a number", withHeader(throttled, "Retry-After", "-5"),
       R"({"ok":false,"failure":"throttled"})"},
      {"429 with a wait too long to be one", withHeader(throttled, "Retry-After", "9999999999"),
       R"({"ok":false,"failure":"throttled"})"},
      {"503 with the wait", withHeader(answer(503, R"({"error":"Back soon."})"), "Retry-After", "120"),
       R"({"ok":false,"failure":"failed","message":"Back soon.","retryAfter":120})"},
      {"200 with a wait keeps only the body", withHeader(answer(200, "{}"), "Retry-After", "5"),
       R"({"ok":true,"body":{}})"},
      {"404 HTML page", answer(404, "<!doctype html><h1>Not here</h1>", "text/html"),
       R"({"ok":false,"failure":"failed"})"},
      {"302 is not followed", redirect, R"({"ok":false,"failure":"failed"})"},
      {"never answers", delivered(Delivery::NeverAnswer, 200, "{}"), R"({"ok":false,"failure":"offline"})"},
  };
  // Declared before the futures, which are therefore destroyed first. Their destructors wait for
  // calls still running, so the server outlives every call even if an assertion throws.
  TestServer server;
  service::loopback::usePort(server.port());
  std::vector<std::future<Json>> replies;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The index gives each case a path of its own, so overlapping calls cannot pick up each
    // other's answers.
    const std::string path = "/case/" + std::to_string(i);
    server.route(path, cases[i].reply);
    // Calls overlap freely; running them side by side keeps the time-outs from adding up.
    replies.push_back(std::async(std::launch::async, [path] { return get(path); }));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string reply = replies[i].get().dump();
    // Long replies are compared without printing them whole: the large body is over a million
    // characters, and a mismatch shows the first 100. The 256-level case has 512 brackets and
    // still gets the full comparison.
    if (cases[i].expected.size() < 1000) {
      EXPECT_EQ(reply, cases[i].expected);
    } else {
      EXPECT_TRUE(reply == cases[i].expected) << reply.substr(0, 100);
    }
  }
  // The redirect's target was never asked for.
  for (const Received& r : server.received()) EXPECT_NE(r.target, "/elsewhere");
}

// A connection that cannot be trusted must look the same to the caller as no connection, and no
// request may be sent over it.
TEST(ServiceRequest, AnswersOfflineWhenNoTrustedServiceAnswers) {
  const std::string offline = R"({"ok":false,"failure":"offline"})";
  {
    SCOPED_TRACE("nothing listens on the port");
    service::loopback::usePort(closedPort());
    EXPECT_EQ(get("/api/version").dump(), offline);
  }
  // It has no routes, so a client that accepted its certificate would get a 404 and reply
  // `failed`. The expected `offline` thus shows that the handshake itself was refused.
  TestServer stranger(ServerCertificate::SignedByStranger);
  service::loopback::usePort(stranger.port());
  {
    SCOPED_TRACE("certificate from a root that is not built in");
    EXPECT_EQ(get("/api/version").dump(), offline);
  }
  {
    SCOPED_TRACE("the system's certificate settings are not consulted");
    // These variables name the very root that signed the stranger's certificate. A client that
    // also read its roots from the environment would now accept the server.
    const std::string strangerRoot = std::string(LUDARA_TEST_PKI_DIR) + "/stranger_root.pem";
    ::setenv("SSL_CERT_FILE", strangerRoot.c_str(), 1);
    ::setenv("SSL_CERT_DIR", LUDARA_TEST_PKI_DIR, 1);
    ::setenv("CURL_CA_BUNDLE", strangerRoot.c_str(), 1);
    // Kept in a variable so that the environment is restored before the check, and later tests do
    // not inherit these settings.
    const std::string reply = get("/api/version").dump();
    ::unsetenv("SSL_CERT_FILE");
    ::unsetenv("SSL_CERT_DIR");
    ::unsetenv("CURL_CA_BUNDLE");
    EXPECT_EQ(reply, offline);
  }
  // The server records a request only after a completed handshake, so an empty list proves that
  // nothing was sent in either attempt.
  EXPECT_TRUE(stranger.received().empty());
}

}  // namespace
}  // namespace ludara::testing
