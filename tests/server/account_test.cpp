// Sign-in, credentials, grants and their expiry, account requests and friends, as the
// application's Core sends them.
#include "service/password_links.h"
#include "service/secrets.h"
#include "tests/server/harness.h"

namespace ludara::server::testing {
namespace {

using AccountTest = OnEachStore;
// Runs each test below once for every value from `storeKinds()`; the tests hand that value to
// Harness through `GetParam()`.
INSTANTIATE_TEST_SUITE_P(Stores, AccountTest, ::testing::ValuesIn(storeKinds()), storeName);

// 24 * 60 * 60 * 1000. The harness clock counts milliseconds while the account record gives
// seconds, hence the divisions by 1000 below.
constexpr Millis kDay = 86'400'000;

TEST_P(AccountTest, SignInAnswersTheAccountRecordTheApplicationReads) {
  Harness h(GetParam());
  const Account amal = h.addAccount("amal", "sesame", {"assist"});
  const Answer a = h.client().post("/api/auth/login", {{"username", "amal"}, {"password", "sesame"}});
  ASSERT_EQ(a.status, 200) << a.text;
  const Json& record = a.body["token"];
  const std::string raw = record["raw"];
  EXPECT_EQ(raw.size(), 64u);  // 256 random bits in hexadecimal
  EXPECT_EQ(raw.find_first_not_of("0123456789abcdef"), std::string::npos);
  const Json& account = record["account"];
  EXPECT_EQ(account["id"], amal.id);
  EXPECT_EQ(account["username"], "amal");
  EXPECT_EQ(account["nameAr"], amal.nameAr);
  EXPECT_EQ(account["contact"], amal.contact);
  EXPECT_EQ(account["issuedAt"], h.now() / 1000);
  // A sign-in lasts thirty days, which is 2,592,000 seconds after `issuedAt`, unless the account
  // itself ends sooner.
  EXPECT_EQ(account["expiresAt"], (h.now() + 30 * kDay) / 1000);
  // A grant the account lacks is sent as false rather than left out, so the reader finds both
  // names.
  EXPECT_EQ(account["grants"], (Json{{"assist", true}, {"telemetry", false}}));
  // The raw string from the record is itself the credential for later calls.
  EXPECT_EQ(h.client().get("/api/friends", raw).status, 200);
}

// The sign-in takes the earlier of two ends: thirty days from now or the end of the account. With
// two days left on the account, `expiresAt` is two days away.
TEST_P(AccountTest, SignInEndsNoLaterThanTheAccount) {
  Harness h(GetParam());
  h.addAccount("amal", "sesame", {}, h.now() + 2 * kDay);
  const Answer a = h.client().post("/api/auth/login", {{"username", "amal"}, {"password", "sesame"}});
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.body["token"]["account"]["expiresAt"], (h.now() + 2 * kDay) / 1000);
}

TEST_P(AccountTest, RefusedSignInsCarryTheCodesTheApplicationMaps) {
  Harness h(GetParam());
  h.addAccount("amal", "sesame");
  // An end one millisecond in the past makes this account closed already, while its password is
  // still right.
  h.addAccount("old", "sesame", {}, h.now() - 1);
  const Account gone = h.addAccount("gone", "sesame");
  h.store().setSuspended(gone.id, true);
  struct Case {
    const char* name;
    std::string body;
    int status;
    const char* code;
  };
  // An unknown name gets the same status and code as a wrong password, so they do not tell which
  // names exist. Names are not trimmed: " amal" is unknown. The suspended and closed rows use the
  // right password and get a 403 with a reason. A body that parses but has the wrong shape is
  // `bad_request`; one that does not parse is `bad_json`.
  const Case cases[] = {
      {"wrong password", R"({"username":"amal","password":"sesamE"})", 401, "bad_creds"},
      {"empty password", R"({"username":"amal","password":""})", 401, "bad_creds"},
      {"unknown name", R"({"username":"nobody","password":"sesame"})", 401, "bad_creds"},
      {"name with spaces", R"({"username":" amal","password":"sesame"})", 401, "bad_creds"},
      {"suspended account", R"({"username":"gone","password":"sesame"})", 403, "revoked"},
      {"closed account", R"({"username":"old","password":"sesame"})", 403, "expired"},
      {"password of another type", R"({"username":"amal","password":7})", 400, "bad_request"},
      {"missing password", R"({"username":"amal"})", 400, "bad_request"},
      {"a list", R"(["amal","sesame"])", 400, "bad_request"},
      {"not JSON", R"({"username":"amal",)", 400, "bad_json"},
      {"empty body", "", 400, "bad_json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sent as plain text, because a Json value could not carry the broken and empty bodies.
    const Answer a = h.client().postText("/api/auth/login", c.body);
    EXPECT_EQ(a.status, c.status);
    // The default makes a missing code a failed comparison that the trace can name.
    EXPECT_EQ(a.body.value("code", ""), c.code);
  }
}

TEST_P(AccountTest, CredentialsAreJudgedOnEveryCall) {
  Harness h(GetParam());
  const Account amal = h.addAccount("amal", "sesame");
  const Account badr = h.addAccount("badr", "sesame");
  const std::string fresh = h.signIn("amal", "sesame");
  const std::string revoked = h.signIn("badr", "sesame");
  // The revocation must fall between badr's two sign-ins: the earlier credential is then refused
  // and the later one still works.
  h.store().revokeTokens(badr.id);
  const std::string renewed = h.signIn("badr", "sesame");  // a revocation ends earlier sign-ins only
  const Account chadi = h.addAccount("chadi", "sesame");
  // Must be signed in before the table runs, since a later row changes chadi's password and
  // expects this credential to end with it.
  const std::string beforeNewPassword = h.signIn("chadi", "sesame");
  struct Case {
    const char* name;
    std::optional<std::string> token;
    // Runs just before the row's request. Its changes to the store stay in place for the rows that
    // follow.
    std::function<void()> before;
    int status;
    const char* code;
  };
  // Order matters, because the last two rows change amal's account for good and the valid row
  // needs it untouched. An end equal to the present moment already counts as closed. In the last
  // row the account is both closed and suspended, and the answer is 403 `revoked`, so suspension
  // takes precedence over the end of the account.
  const Case cases[] = {
      {"valid", fresh, [] {}, 200, ""},
      {"signed in after a revocation", renewed, [] {}, 200, ""},
      {"no credential", std::nullopt, [] {}, 401, "unauthorized"},
      {"empty credential", std::string(), [] {}, 401, "unauthorized"},
      {"unknown credential", std::string(64, 'a'), [] {}, 401, "unauthorized"},
      {"credential with spaces around it", " " + fresh + " ", [] {}, 401, "unauthorized"},
      {"revoked: sign in again", revoked, [] {}, 401, "unauthorized"},
      {"password changed since", beforeNewPassword,
       [&] { h.store().setPasswordHash(chadi.id, hashPassword("new", kTestCost)); }, 401, "unauthorized"},
      {"account closed since", fresh, [&] { h.store().setExpiry(amal.id, h.now()); }, 401, "unauthorized"},
      {"account suspended since", fresh, [&] { h.store().setSuspended(amal.id, true); }, 403, "revoked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    const Answer a = h.client().get("/api/friends", c.token);
    EXPECT_EQ(a.status, c.status) << a.text;
    // An empty code marks the rows that succeed and have no refusal code to compare.
    if (*c.code) {
      EXPECT_EQ(a.body.value("code", ""), c.code);
    }
  }
}

TEST_P(AccountTest, ASignInExpiresAfterThirtyDays) {
  Harness h(GetParam());
  h.addAccount("amal", "sesame");
  const std::string token = h.signIn("amal", "sesame");
  // One millisecond before the end the credential still works. The next step lands exactly on
  // thirty days, where it is refused: the end itself is outside the valid time.
  h.advance(30 * kDay - 1);
  EXPECT_EQ(h.client().get("/api/friends", token).status, 200);
  h.advance(1);
  const Answer a = h.client().get("/api/friends", token);
  EXPECT_EQ(a.status, 401);
  EXPECT_EQ(a.body["code"], "unauthorized");
  EXPECT_FALSE(a.body.value("error", "").empty());
}

TEST_P(AccountTest, GrantsHoldUntilTheirEnd) {
  Harness h(GetParam());
  const Account amal = h.addAccount("amal", "sesame");
  h.store().setGrant(amal.id, "assist", h.now() + kDay);
  // A grant whose end has passed reads as false in the sign-in answer, and calls that need it are
  // refused, just as if it had not been given.
  h.store().setGrant(amal.id, "telemetry", h.now() - 1);
  const Answer login = h.client().post("/api/auth/login", {{"username", "amal"}, {"password", "sesame"}});
  EXPECT_EQ(login.body["token"]["account"]["grants"], (Json{{"assist", true}, {"telemetry", false}}));
  const std::string token = login.body["token"]["raw"];
  const Json mic = {{"source", "default"}, {"failing", "snr"},
                    {"quality", {{"snrDb", 3}, {"dropoutRate", 0}, {"medianConf", 0.9}, {"silentShare", 0}}}};
  EXPECT_EQ(h.client().post("/api/assist/mic", mic, token).status, 200);
  EXPECT_EQ(h.client().post("/api/telemetry", {{"what", "counters"}}, token).body["code"], "not_granted");
  // Lands exactly on the end of the assist grant, well inside the thirty days of the sign-in. The
  // same credential now gets 403 rather than 401, so grants are judged at the time of the call and
  // not fixed at sign-in.
  h.advance(kDay);
  const Answer late = h.client().post("/api/assist/mic", mic, token);
  EXPECT_EQ(late.status, 403);
  EXPECT_EQ(late.body["code"], "not_granted");
}

TEST_P(AccountTest, AccountRequestsAreKeptForReview) {
  Harness h(GetParam());
  const Json request = {{"username", "salma"}, {"nameAr", "سلمى"}, {"contact", "salma@example.test"},
                        {"note", "أعزف العود منذ سنة"}};
  const Answer a = h.client().post("/api/auth/request", request);
  ASSERT_EQ(a.status, 200) << a.text;
  EXPECT_TRUE(a.body["message"].is_string());
  // Read straight from the store, to show that the four fields arrive unchanged, Arabic text
  // included.
  const auto waiting = h.store().accountRequests("waiting");
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0].username, "salma");
  EXPECT_EQ(waiting[0].nameAr, "سلمى");
  EXPECT_EQ(waiting[0].contact, "salma@example.test");
  EXPECT_EQ(waiting[0].note, "أعزف العود منذ سنة");
  EXPECT_FALSE(h.store().accountByName("salma"));  // no account until an administrator opens it

  struct Case {
    const char* name;
    Json body;
  };
  // Login names of 2 and 65 characters are refused, while "salma" with 5 was accepted above. The
  // note must be present and must be text; leaving it out is not the same as sending it empty.
  const Case refused[] = {
      {"short login name", {{"username", "ab"}, {"nameAr", "س"}, {"contact", ""}, {"note", ""}}},
      {"long login name", {{"username", std::string(65, 'a')}, {"nameAr", "س"}, {"contact", ""}, {"note", ""}}},
      {"no name", {{"username", "salma"}, {"nameAr", ""}, {"contact", ""}, {"note", ""}}},
      {"missing note", {{"username", "salma"}, {"nameAr", "س"}, {"contact", ""}}},
      {"note of another type", {{"username", "salma"}, {"nameAr", "س"}, {"contact", ""}, {"note", 3}}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    const Answer r = h.client().post("/api/auth/request", c.body);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body["code"], "bad_request");
  }
}

// One story in order, where each part relies on the friendships and requests left by the part
// before.
TEST_P(AccountTest, FriendsAreMadeByRequestAndAnswer) {
  Harness h(GetParam());
  h.addAccount("amal", "a-pass");
  h.addAccount("badr", "b-pass");
  h.addAccount("chadi", "c-pass");
  const std::string amal = h.signIn("amal", "a-pass");
  const std::string badr = h.signIn("badr", "b-pass");
  const std::string chadi = h.signIn("chadi", "c-pass");

  EXPECT_EQ(h.client().post("/api/friends/request", {{"username", "badr"}}, amal).body["message"], "وصل طلبك.");
  Json badrList = h.client().get("/api/friends", badr).body;
  EXPECT_EQ(badrList["friends"], Json::array());
  EXPECT_EQ(badrList["waiting"], (Json{{{"username", "amal"}, {"nameAr", "اسم amal"}}}));
  // A request waits on the side of the person asked; the sender's own waiting list stays empty.
  EXPECT_EQ(h.client().get("/api/friends", amal).body["waiting"], Json::array());

  // One acceptance clears the waiting entry and puts each of the two in the other's list of
  // friends.
  EXPECT_EQ(h.client().post("/api/friends/respond", {{"username", "amal"}, {"accept", true}}, badr).status, 200);
  badrList = h.client().get("/api/friends", badr).body;
  EXPECT_EQ(badrList["waiting"], Json::array());
  EXPECT_EQ(badrList["friends"], (Json{{{"username", "amal"}, {"nameAr", "اسم amal"}}}));
  EXPECT_EQ(h.client().get("/api/friends", amal).body["friends"][0]["username"], "badr");

  // Refused: no friendship, and the request is gone.
  h.client().post("/api/friends/request", {{"username", "badr"}}, chadi);
  EXPECT_EQ(h.client().post("/api/friends/respond", {{"username", "chadi"}, {"accept", false}}, badr).status, 200);
  badrList = h.client().get("/api/friends", badr).body;
  EXPECT_EQ(badrList["waiting"], Json::array());
  // The one friend left is amal, from the acceptance above; the refused chadi was not added.
  EXPECT_EQ(badrList["friends"].size(), 1u);

  // Two who ask each other are friends at once.
  h.client().post("/api/friends/request", {{"username", "amal"}}, chadi);
  // chadi has already asked amal, so amal's request back counts as the acceptance. No call to
  // respond is needed, and the message differs from that of a request which is left waiting.
  EXPECT_EQ(h.client().post("/api/friends/request", {{"username", "chadi"}}, amal).body["message"], "صرتما صديقين.");
  EXPECT_EQ(h.client().get("/api/friends", chadi).body["friends"][0]["username"], "amal");
}

TEST_P(AccountTest, FriendRequestsThatCannotBeMetAreRefused) {
  Harness h(GetParam());
  h.addAccount("amal", "a-pass");
  h.addAccount("badr", "b-pass");
  const std::string amal = h.signIn("amal", "a-pass");
  struct Case {
    const char* name;
    const char* path;
    Json body;
    int status;
    const char* code;
  };
  // badr exists but has sent nothing, so the 404 in the fourth row is about the request and not
  // the name. The last row has no request either, yet gets 400: the type of `accept` is judged
  // before the request is looked for.
  const Case cases[] = {
      {"unknown name", "/api/friends/request", {{"username", "nobody"}}, 404, "no_such_user"},
      {"oneself", "/api/friends/request", {{"username", "amal"}}, 400, "self"},
      {"name of another type", "/api/friends/request", {{"username", 5}}, 400, "bad_request"},
      {"answer without a request", "/api/friends/respond", {{"username", "badr"}, {"accept", true}}, 404, "no_request"},
      {"answer that is not a boolean", "/api/friends/respond", {{"username", "badr"}, {"accept", "yes"}}, 400, "bad_request"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer a = h.client().post(c.path, c.body, amal);
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.body.value("code", ""), c.code);
  }
}

// The page of the link the administrator's tool prints: Arabic, right to left, no script, and
// good once, for a few days.
TEST_P(AccountTest, AStudentChoosesThePasswordOnAOneTimeLink) {
  Harness h(GetParam());
  const Account amal = h.addAccount("amal", "old-password");
  // A sign-in under the old password, kept to show further down that choosing a new one ends it.
  const std::string before = h.signIn("amal", "old-password");
  const std::string link = makePasswordLink(h.store(), amal, "https://service.ludara.test", h.now());
  // Searching backwards from position 0 can match only at the start, so this checks that the link
  // begins with the given address and path.
  ASSERT_EQ(link.rfind("https://service.ludara.test/account/password?link=", 0), 0u) << link;
  // Skips the five characters of "link=" and keeps the secret that follows.
  const std::string secret = link.substr(link.find("link=") + 5);

  // Opening the page must not use up the link, because the same secret is posted below.
  const auto page = h.client().raw()->Get("/account/password?link=" + secret);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"),
            "default-src 'none'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
  EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
  EXPECT_NE(page->body.find(R"(<html lang="ar" dir="rtl">)"), std::string::npos);
  EXPECT_NE(page->body.find("اختر كلمة السر"), std::string::npos);
  EXPECT_EQ(page->body.find("<script"), std::string::npos);
  // The secret travels in the query of the address just requested, so a log line that recorded the
  // full address would give it away.
  for (const std::string& line : h.log()) EXPECT_EQ(line.find(secret), std::string::npos);

  struct Case {
    const char* name;
    std::string link;
    const char* password;
    const char* again;
    int status;
    const char* says;
  };
  // The order carries the test. Two refused passwords leave the link usable, so the fourth row can
  // still choose one with it. That success uses it up, and the last row gets the same 404 and
  // wording as a made-up link.
  const Case cases[] = {
      {"the two differ", secret, "new-password", "new-passw0rd", 400, "مختلفتان"},
      {"too short", secret, "short", "short", 400, "قصيرة"},
      {"a made-up link", std::string(64, 'a'), "new-password", "new-password", 404, "لم يعد صالحاً"},
      {"chosen", secret, "new-password", "new-password", 200, "حُفظت"},
      {"the same link again", secret, "other-password", "other-password", 404, "لم يعد صالحاً"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Posted as form fields, the way the browser sends the page, and not as JSON.
    const auto answer = h.client().raw()->Post(
        "/account/password", httplib::Params{{"link", c.link}, {"password", c.password}, {"again", c.again}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_NE(answer->body.find(c.says), std::string::npos) << answer->body;
  }
  // The password from the successful row counts, so the attempt with the used link changed
  // nothing.
  EXPECT_EQ(h.client().post("/api/auth/login", {{"username", "amal"}, {"password", "new-password"}}).status, 200);
  EXPECT_EQ(h.client().get("/api/friends", before).status, 401);  // the old password's sign-ins end

  // A fresh, unused link, so its age alone can be the reason for the refusal. The clock moves to
  // exactly `kPasswordLinkDays` days after it was made, and the link has already ended at that
  // moment.
  const std::string later = makePasswordLink(h.store(), amal, "https://service.ludara.test", h.now());
  h.advance(kPasswordLinkDays * kDay);
  EXPECT_EQ(h.client().get("/account/password?link=" + later.substr(later.find("link=") + 5)).status, 404);
}

}  // namespace
}  // namespace ludara::server::testing
