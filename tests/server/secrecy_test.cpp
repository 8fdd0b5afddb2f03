// No password, credential or camera frame is kept or logged in the clear.
#include "service/secrets.h"
#include "tests/server/harness.h"

namespace ludara::server::testing {
namespace {

using SecrecyTest = OnEachStore;
INSTANTIATE_TEST_SUITE_P(Stores, SecrecyTest, ::testing::ValuesIn(storeKinds()), storeName);

TEST_P(SecrecyTest, NoSecretReachesTheStoreOrTheLog) {
  Harness h(GetParam());
  const std::string password = "Pass-Phrase-4417";
  h.addAccount("amal", password, {"assist", "telemetry"});
  const Answer login = h.client().post("/api/auth/login", {{"username", "amal"}, {"password", password}});
  const std::string token = login.body["token"]["raw"];
  // A wrong password is a secret too: usually a near miss of the right one.
  h.client().post("/api/auth/login", {{"username", "amal"}, {"password", password + "!"}});
  const std::string frame = "/9j/4HNlY3JldC1mcmFtZS1waXhlbHP/2Q==";  // a JPEG whose bytes say "secret-frame-pixels"
  const Answer assist = h.client().post(
      "/api/assist",
      {{"instrument", "oud"}, {"failing", "light"},
       {"quality", {{"luminance", 0.5}, {"handScale", 0.2}, {"detectionRate", 0.9}, {"fps", 30}}},
       {"frameBase64", frame}},
      token);
  ASSERT_EQ(assist.status, 200) << assist.text;
  h.client().post("/api/telemetry", {{"what", "counters"}, {"events", Json::array()}}, token);
  h.client().get("/api/friends", token + "x");

  std::string everything;
  for (const char* table : {"accounts", "grants", "tokens", "account_requests", "friend_requests", "friendships",
                            "rooms", "room_members", "telemetry", "rate_counters"})
    for (const SqlRow& row : h.store().dump(table))
      for (const auto& cell : row) everything += cell.value_or("") + "\n";
  for (const std::string& line : h.log()) everything += line + "\n";
  ASSERT_FALSE(h.log().empty());

  const std::string secrets[] = {password, password + "!", token, token.substr(0, 16), frame,
                                 "secret-frame-pixels"};
  for (const std::string& secret : secrets) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(everything.find(secret), std::string::npos);
  }
  // What is kept instead: the token's digest and a salted hash.
  EXPECT_NE(everything.find(tokenDigest(token)), std::string::npos);
  EXPECT_NE(everything.find("$argon2id$"), std::string::npos);
}

}  // namespace
}  // namespace ludara::server::testing
