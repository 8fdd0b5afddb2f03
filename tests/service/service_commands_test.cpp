/*
 * Drives the service commands by name, as the bridge would, and checks both ends of each call: the
 * value the caller gets and the request the loopback server recorded. The fixture points the
 * client at a fresh server and registers the commands; `run` then dispatches one and blocks until
 * its outcome arrives. A command can end in two ways that the tests keep apart: bad arguments
 * reject it, while a failure of the service still resolves it with a value holding `"ok":false`.
 * The port is shared by the whole process, so a test that changes it must do so after its calls to
 * the real test server.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "tests/service/service_test_support.h"

namespace ludara::testing {
namespace {

using ServiceCommands = ServiceTest;

// What a command resolves to when the server answers `{"seen":true}`: the body wrapped with its
// `ok` flag.
const char* const kSeen = R"({"ok":true,"body":{"seen":true}})";

TEST_F(ServiceCommands, SendEachRequestAsItsTableSays) {
  struct Case {
    const char* name;
    const char* command;
    const char* args;
    const char* method;
    const char* path;
    // Without a value, the header must be absent altogether, which differs from the empty token's
    // `Bearer `.
    std::optional<std::string> authorization;
    // Without a value, neither a body nor a content type may be sent. The text `null` is
    // different: it is a JSON body that the caller asked for.
    std::optional<std::string> body;
    // JSON text cannot carry infinity, but a number the bridge converts itself might overflow.
    bool infiniteDetectionRate = false;
  };
  // The expected bodies are compared as text, so key order and number form count. The assist
  // commands build theirs in a fixed order from either form of `quality`: the list
  // `[0.5,1.25,0.75,30]` becomes luminance 0.5, handScale 1.25, detectionRate 0.75 and fps 30.0,
  // the integer turning into a floating-point number. Bodies given whole by the caller keep their
  // own key order and lose only their spacing, as `[1, 2]` becomes `[1,2]`.
  const Case cases[] = {
      {"login builds its body, empty password kept", "account_login",
       R"({"username":" layla ","password":"","token":"ignored"})", "POST", "/api/auth/login",
       std::nullopt, R"({"username":" layla ","password":""})"},
      {"account request", "account_request",
       R"({"note":"n","contact":"c@example.org","nameAr":"ليلى","username":"layla"})", "POST",
       "/api/auth/request", std::nullopt,
       R"({"username":"layla","nameAr":"ليلى","contact":"c@example.org","note":"n"})"},
      {"friends list: no body, token spaces kept", "friends_list", R"({"token":" tok "})", "GET",
       "/api/friends", "Bearer  tok ", std::nullopt},
      {"empty token is sent", "friends_list", R"({"token":""})", "GET", "/api/friends", "Bearer ",
       std::nullopt},
      {"friends request", "friends_request", R"({"token":"t","body":{"username":"omar"}})", "POST",
       "/api/friends/request", "Bearer t", R"({"username":"omar"})"},
      {"friends respond", "friends_respond",
       R"({"token":"t","body":{"username":"omar","accept":true}})", "POST",
       "/api/friends/respond", "Bearer t", R"({"username":"omar","accept":true})"},
      {"room create keeps key order", "room_create",
       R"({"token":"t","body":{"kind":"tune","exerciseId":"u1.e2","instrumentId":"oud"}})",
       "POST", "/api/rooms/create", "Bearer t",
       R"({"kind":"tune","exerciseId":"u1.e2","instrumentId":"oud"})"},
      {"room join", "room_join", R"({"token":"t","body":{"code":"K7Q","instrumentId":"oud"}})",
       "POST", "/api/rooms/join", "Bearer t", R"({"code":"K7Q","instrumentId":"oud"})"},
      {"room poll with a list body", "room_poll", R"({"token":"t","body":[1, 2]})", "POST",
       "/api/rooms/poll", "Bearer t", "[1,2]"},
      {"room start", "room_start", R"({"token":"t","body":{"code":"K7Q","inSeconds":3}})", "POST",
       "/api/rooms/start", "Bearer t", R"({"code":"K7Q","inSeconds":3})"},
      {"room leave with a null body", "room_leave", R"({"token":"t","body":null})", "POST",
       "/api/rooms/leave", "Bearer t", "null"},
      {"assist setup, quality as a list, empty frame", "assist_setup",
       R"({"token":"t","instrument":"oud","failing":"handsInFrame","quality":[0.5,1.25,0.75,30],"frameBase64":""})",
       "POST", "/api/assist", "Bearer t",
       R"({"instrument":"oud","failing":"handsInFrame","quality":{"luminance":0.5,"handScale":1.25,"detectionRate":0.75,"fps":30.0},"frameBase64":""})"},
      {"assist setup, quality as an object, infinity as null", "assist_setup",
       R"({"frameBase64":"/9j/4A==","quality":{"fps":24,"handScale":2,"luminance":0.1},"failing":"light","instrument":"violin","token":"t"})",
       "POST", "/api/assist", "Bearer t",
       R"({"instrument":"violin","failing":"light","quality":{"luminance":0.1,"handScale":2.0,"detectionRate":null,"fps":24.0},"frameBase64":"/9j/4A=="})",
       true},
      {"assist mic", "assist_mic",
       R"({"token":"t","source":"builtin","failing":"snr","quality":{"snrDb":12.5,"dropoutRate":0,"medianConf":0.9,"silentShare":0.25}})",
       "POST", "/api/assist/mic", "Bearer t",
       R"({"source":"builtin","failing":"snr","quality":{"snrDb":12.5,"dropoutRate":0.0,"medianConf":0.9,"silentShare":0.25}})"},
      {"telemetry payload list unchanged", "telemetry_send",
       R"({"token":"t","payload":[{"e":"open","n":1}]})", "POST", "/api/telemetry", "Bearer t",
       R"([{"e":"open","n":1}])"},
      {"version check", "version_check", R"({"bytes":5})", "GET", "/api/version", std::nullopt,
       std::nullopt},
  };
  // Paths that occur in several cases, such as `/api/friends`, are simply set again to the same
  // answer.
  for (const auto& c : cases) m_server.route(c.path, answer(200, R"({"seen":true})"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The server keeps its record across all cases, so each one is judged by what it adds.
    const std::size_t before = m_server.received().size();
    Json args = Json::parse(c.args);
    if (c.infiniteDetectionRate) {
      // Set after parsing because the text form has no way to write it. The request must then
      // carry `null`, since the body has to stay valid JSON.
      args["quality"]["detectionRate"] = std::numeric_limits<double>::infinity();
    }
    Outcome o = run(c.command, args);
    ASSERT_TRUE(o.ok) << o.rejection;
    EXPECT_EQ(o.value.dump(), kSeen);
    const auto received = m_server.received();
    // Exactly one more: a command that repeated its request or sent none would fail here.
    ASSERT_EQ(received.size(), before + 1);
    const Received& r = received.back();
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.target, c.path);
    if (c.authorization) {
      ASSERT_TRUE(r.has("authorization"));
      // The server strips one space after the colon and nothing else, so the token ` tok ` is seen
      // as `Bearer  tok `, with both of its own spaces.
      EXPECT_EQ(r.headers.at("authorization"), *c.authorization);
    } else {
      EXPECT_FALSE(r.has("authorization"));
    }
    if (c.body) {
      EXPECT_EQ(r.body, *c.body);
      ASSERT_TRUE(r.has("content-type"));
      EXPECT_EQ(r.headers.at("content-type"), "application/json");
    } else {
      EXPECT_EQ(r.body, "");
      EXPECT_FALSE(r.has("content-type"));
    }
  }
}

// Arguments are checked before anything leaves the process. The rejection has to name the argument
// at fault, so that a caller can tell which of several was wrong.
TEST_F(ServiceCommands, RejectBadArgumentsBeforeAnyRequest) {
  struct Case {
    const char* command;
    const char* args;
    const char* rejection;  // part of it
  };
  // A null token counts as missing, although a null `body` is accepted when its key is present. A
  // `quality` list needs four numbers: three are too few, and a null among four is refused too. In
  // the object form a missing member is named itself, as `silentShare` is here.
  const Case cases[] = {
      {"friends_list", R"({})", "`token`"},
      {"friends_list", R"({"token":null})", "`token`"},
      {"room_poll", R"({"token":"t"})", "`body`"},
      {"room_poll", R"({"body":{"code":"K7Q"}})", "`token`"},
      {"account_login", R"({"username":5,"password":"p"})", "`username`"},
      {"account_request", R"({"username":"u","nameAr":"n","contact":"c"})", "`note`"},
      {"assist_setup", R"({"token":"t","instrument":"oud","failing":"f","quality":[1,2,3],"frameBase64":""})",
       "`quality`"},
      {"assist_setup", R"({"token":"t","instrument":"oud","failing":"f","quality":[1,null,3,4],"frameBase64":""})",
       "quality"},
      {"assist_setup", R"({"token":"t","instrument":"oud","failing":"f","quality":[1,2,3,4]})",
       "`frameBase64`"},
      {"assist_mic", R"({"token":"t","source":"s","failing":"f","quality":{"snrDb":1,"dropoutRate":0,"medianConf":1}})",
       "silentShare"},
      {"telemetry_send", R"({"token":"t"})", "`payload`"},
      {"download_update", R"({"url":"https://service.ludara.test/dl/a","filename":"a"})", "`sha256`"},
      {"reveal_file", R"({"path":7})", "`path`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    Outcome o = run(c.command, Json::parse(c.args));
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.rejection.find(c.rejection), std::string::npos) << o.rejection;
  }
  // Checked once after the loop, as one stray request or started program from any case is enough
  // to fail.
  EXPECT_TRUE(m_server.received().empty());
  EXPECT_TRUE(m_launcher.attempts().empty());
}

TEST_F(ServiceCommands, AssistCallsWaitTwiceAsLongAsOrdinaryCalls) {
  // The test build's time-outs are a tenth of the real ones: 2 s ordinary, 4 s for assist.
  Reply slow = answer(200, R"({"seen":true})");
  // Halfway between the two limits, so a second of slack remains on either side: the ordinary call
  // gives up at 2 s, while the assist calls get their answer at 3 s.
  slow.delay = std::chrono::milliseconds(3000);
  for (const char* path : {"/api/friends", "/api/assist", "/api/assist/mic"}) m_server.route(path, slow);
  const Json quality = {1, 1, 1, 1};
  // The three calls overlap, so the test takes about 3 s instead of the 8 s they would need in
  // turn. The fixture's pool has four workers, enough for none of them to queue.
  auto ordinary = std::async(std::launch::async, [&] { return run("friends_list", {{"token", "t"}}); });
  auto setup = std::async(std::launch::async, [&] {
    return run("assist_setup", {{"token", "t"}, {"instrument", "oud"}, {"failing", "f"},
                                {"quality", quality}, {"frameBase64", ""}});
  });
  auto mic = std::async(std::launch::async, [&] {
    return run("assist_mic", {{"token", "t"}, {"source", "s"}, {"failing", "f"}, {"quality", quality}});
  });
  // No part of a response had arrived when the time ran out, which is reported as `offline` and
  // not as `failed`.
  EXPECT_EQ(ordinary.get().value.dump(), R"({"ok":false,"failure":"offline"})");
  EXPECT_EQ(setup.get().value.dump(), kSeen);
  EXPECT_EQ(mic.get().value.dump(), kSeen);
}

TEST_F(ServiceCommands, NeverShowTheCredential) {
  const std::string secret = "SECRET-b6f0e1-token";
  m_server.route("/api/friends", answer(401, R"({"code":"revoked","error":"Signed out."})"));
  m_server.route("/api/rooms/poll", answer(500, "<html>oops</html>", "text/html"));
  m_server.route("/api/telemetry", answer(200, R"({"stored":1})"));
  // One call for each way a token might leak: a refusal with a service code, a page that is not
  // JSON, a success, and a token whose line break would start a new header.
  const Json calls[] = {
      {{"command", "friends_list"}, {"args", {{"token", secret}}}},
      {{"command", "room_poll"}, {"args", {{"token", secret}, {"body", {{"code", "K"}}}}}},
      {{"command", "telemetry_send"}, {"args", {{"token", secret}, {"payload", Json::array()}}}},
      {{"command", "friends_list"}, {"args", {{"token", secret + "\r\nX-Extra: 1"}}}},
  };
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  std::string replies;
  for (const Json& call : calls) replies += run(call["command"].get<std::string>(), call["args"]).value.dump();
  // Moves the client off the test server, so that the last call fails to connect and its error
  // path is covered too.
  service::loopback::usePort(closedPort());
  replies += run("friends_list", {{"token", secret}}).value.dump();
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(out.find(secret), std::string::npos);
  EXPECT_EQ(err.find(secret), std::string::npos);
  EXPECT_EQ(replies.find(secret), std::string::npos) << replies;
  // Only the service saw it, in its place, and a credential that would add a header of its own
  // was not sent at all.
  const auto received = m_server.received();
  // Five calls were made, but the one with the line break was refused and the last had no server
  // to reach.
  ASSERT_EQ(received.size(), 3u);
  for (const Received& r : received) {
    EXPECT_EQ(r.headers.at("authorization"), "Bearer " + secret);
    EXPECT_FALSE(r.has("x-extra"));
  }
  // The replies are joined in call order, so this pair is the end of the text: `failed` for the
  // refused token, then `offline` for the closed port.
  EXPECT_NE(replies.find(R"({"ok":false,"failure":"failed"}{"ok":false,"failure":"offline"})"),
            std::string::npos)
      << replies;
}

}  // namespace
}  // namespace ludara::testing
