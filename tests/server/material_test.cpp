// Camera and microphone assist, telemetry, release files, and input the service must refuse.
#include <fstream>

#include "service/assist.h"
#include "service/secrets.h"
#include "tests/server/harness.h"

namespace ludara::server::testing {
namespace {

using MaterialTest = OnEachStore;
INSTANTIATE_TEST_SUITE_P(Stores, MaterialTest, ::testing::ValuesIn(storeKinds()), storeName);

// The smallest bytes that pass for a JPEG: start of image, one marker, end of image.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "picture" + std::string("\xFF\xD9", 2);
// The 13 bytes of kJpeg as Base64. FramesAreCheckedAsJpeg compares the two, so a change to one
// must be made in the other.
const std::string kJpegBase64 = "/9j/4HBpY3R1cmX/2Q==";

// With the default luminance the only number out of bounds is the light, so the expected diagnosis
// is a confident "dark". The other measurements lie inside the bounds that the table below checks.
Json assistBody(const std::string& frame, double luminance = 0.1) {
  return {{"instrument", "oud"},
          {"failing", "light"},
          {"quality", {{"luminance", luminance}, {"handScale", 0.2}, {"detectionRate", 0.9}, {"fps", 30}}},
          {"frameBase64", frame}};
}

// A plain TEST, since diagnoseFraming needs neither a service nor a database and would give the
// same result on each store kind.
TEST(AssistRules, FramingNumbersDecideOnlyWhatTheyCan) {
  struct Case {
    const char* name;
    FramingNumbers n;
    bool confident;
    const char* cause;
  };
  // The rows come in pairs around each bound, and the bound itself is not a fault: a hand of 0.05
  // is too far but 0.06 is not, and 0.46 is too close but 0.45 is not. A hand of 0.0 means nothing
  // was measured, not a tiny hand. Darkness wins over a small hand, while a low detection rate or
  // frame rate alone names no cause.
  const Case cases[] = {
      {"dark", {0.1, 0.2, 0.9, 30}, true, "dark"},
      {"light at the limit", {0.18, 0.2, 0.9, 30}, false, "unknown"},
      {"dark even with other faults", {0.05, 0.01, 0.1, 5}, true, "dark"},
      {"hand too small", {0.5, 0.05, 0.9, 30}, true, "tooFar"},
      {"hand at the smallest size", {0.5, 0.06, 0.9, 30}, false, "unknown"},
      {"no hand measured yet", {0.5, 0.0, 0.9, 30}, false, "unknown"},
      {"hand too large", {0.5, 0.46, 0.9, 30}, true, "tooClose"},
      {"hand at the largest size", {0.5, 0.45, 0.9, 30}, false, "unknown"},
      {"hands seldom found", {0.5, 0.2, 0.3, 30}, false, "unknown"},
      {"few frames a second", {0.5, 0.2, 0.9, 8}, false, "unknown"},
      {"numbers missing", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}, false, "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Diagnosis d = diagnoseFraming(c.n);
    EXPECT_EQ(d.confident, c.confident);
    EXPECT_EQ(d.cause, c.cause);
    // The text must be there even when the cause is "unknown".
    EXPECT_FALSE(d.sawAr.empty());
  }
}

TEST(AssistRules, FramesAreCheckedAsJpeg) {
  struct Case {
    const char* name;
    std::string bytes;
    bool jpeg;
  };
  // The PNG row ends with the JPEG end marker, so only its start can give it away. The row cut
  // short keeps the start and loses the last byte of the end marker. Four bytes of markers with
  // nothing between them are still accepted.
  const Case cases[] = {
      {"jpeg", kJpeg, true},
      {"empty", "", false},
      {"png", std::string("\x89PNG\r\n\x1A\n", 8) + std::string("\xFF\xD9", 2), false},
      {"cut short", kJpeg.substr(0, kJpeg.size() - 1), false},
      {"markers only", std::string("\xFF\xD8\xFF\xD9", 4), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(looksLikeJpeg(c.bytes), c.jpeg);
  }
  EXPECT_EQ(decodeBase64(kJpegBase64), kJpeg);
}

TEST_P(MaterialTest, AssistDiagnosesAFrameWithItsNumbers) {
  Harness h(GetParam());
  h.addAccount("amal", "sesame", {"assist"});
  const std::string token = h.signIn("amal", "sesame");
  const Answer a = h.client().post("/api/assist", assistBody(kJpegBase64), token);
  ASSERT_EQ(a.status, 200) << a.text;
  EXPECT_EQ(a.body["diagnosis"]["confident"], true);
  EXPECT_EQ(a.body["diagnosis"]["cause"], "dark");
  // size() counts bytes, and a UTF-8 character takes at most four, so a text of 180 characters
  // fits whatever its script.
  EXPECT_LE(a.body["diagnosis"]["saw_ar"].get<std::string>().size(), 180u * 4);

  Json withNulls = assistBody(kJpegBase64);
  // Null must count as a missing number and not as a bad type. The same body was "dark" at 0.1;
  // without that number the rest lie within bounds, so confidence is gone.
  withNulls["quality"]["luminance"] = nullptr;  // what the Core writes for a number it cannot
  EXPECT_EQ(h.client().post("/api/assist", withNulls, token).body["diagnosis"]["confident"], false);
}

TEST_P(MaterialTest, AssistRefusesFramesThatAreNotBoundedJpegs) {
  Limits limits;
  // Twelve bytes, one fewer than kJpeg has, so the frame that passes elsewhere in this file is too
  // large here.
  limits.maxFrameBytes = kJpeg.size() - 1;
  Harness h(GetParam(), limits);
  h.addAccount("amal", "sesame", {"assist"});
  h.addAccount("badr", "sesame");
  const std::string amal = h.signIn("amal", "sesame");
  const std::string badr = h.signIn("badr", "sesame");
  struct Case {
    const char* name;
    Json body;
    // Points at one of the two strings above, which outlive the table.
    const std::string* token;
    int status;
    const char* code;
  };
  // Several rows also fix the order of the checks, because they carry the oversized frame but
  // expect another error. Without the grant the answer is 403, and a malformed `quality` gives
  // "bad_request", so both are settled before the size of the frame.
  const Case cases[] = {
      {"empty frame", assistBody(""), &amal, 400, "bad_frame"},
      {"not Base64", assistBody("not base64!"), &amal, 400, "bad_frame"},
      {"with a data prefix", assistBody("data:image/jpeg;base64," + kJpegBase64), &amal, 400, "bad_frame"},
      {"not a JPEG", assistBody("iVBORw0KGgo="), &amal, 400, "bad_frame"},
      {"one byte too large", assistBody(kJpegBase64), &amal, 400, "bad_frame"},
      {"quality of another type", [] { Json b = assistBody(kJpegBase64); b["quality"] = Json::array({1, 2, 3, 4}); return b; }(),
       &amal, 400, "bad_request"},
      {"number as text", [] { Json b = assistBody(kJpegBase64); b["quality"]["fps"] = "30"; return b; }(),
       &amal, 400, "bad_request"},
      {"no grant", assistBody(kJpegBase64), &badr, 403, "not_granted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer a = h.client().post("/api/assist", c.body, *c.token);
    EXPECT_EQ(a.status, c.status) << a.text;
    EXPECT_EQ(a.body.value("code", ""), c.code);
  }
}

TEST_P(MaterialTest, AssistQuotasCountPerAccountAndForEveryone) {
  Limits limits;
  // Two for each account and three for everyone, so that each quota can be reached while the other
  // still has room.
  limits.assistPerAccountPerDay = 2;
  limits.assistPerDay = 3;
  Harness h(GetParam(), limits);
  h.addAccount("amal", "sesame", {"assist"});
  h.addAccount("badr", "sesame", {"assist"});
  const std::string amal = h.signIn("amal", "sesame");
  const std::string badr = h.signIn("badr", "sesame");
  // Amal's two successes and badr's one make three, which fills the shared quota. Amal's refused
  // third call must not count toward it, or badr's first would already be the fourth and fail.
  // Badr's second call is within the quota of one account, so only the shared one can refuse it.
  const std::pair<const std::string*, const char*> steps[] = {
      {&amal, ""}, {&amal, ""}, {&amal, "quota_user"}, {&badr, ""}, {&badr, "quota_global"}};
  for (const auto& [token, code] : steps) {
    const Answer a = h.client().post("/api/assist", assistBody(kJpegBase64), *token);
    // An empty code stands for success, whose body has no "code", so value() falls back to the
    // empty string.
    EXPECT_EQ(a.status, *code ? 429 : 200);
    EXPECT_EQ(a.body.value("code", ""), code);
  }
  // One day in milliseconds, after which amal has quota again. The credential from before the move
  // is still accepted.
  h.advance(86'400'000);
  EXPECT_EQ(h.client().post("/api/assist", assistBody(kJpegBase64), amal).status, 200);
}

TEST_P(MaterialTest, TelemetryIsStoredExactlyAsReceived) {
  Limits limits;
  // Both payloads below fit into 200 bytes. The oversized one is 211: 200 letters and 11 bytes of
  // JSON around them.
  limits.maxTelemetryBytes = 200;
  Harness h(GetParam(), limits);
  const Account amal = h.addAccount("amal", "sesame", {"telemetry"});
  const std::string token = h.signIn("amal", "sesame");
  // The second payload is a list, so telemetry need not be an object, and its Arabic letter shows
  // that text is not escaped on the way.
  const std::string payloads[] = {
      R"({"what":"counters","events":[{"kind":"exercise.graded","score":87.5,"platform":"linux"}]})",
      R"([1,2,{"a":"ب"}])",
  };
  // postText sends the bytes as they are. Going through Json could reorder keys or rewrite
  // numbers, and the comparison below would then prove nothing.
  for (const std::string& p : payloads) EXPECT_EQ(h.client().postText("/api/telemetry", p, token).status, 200);
  std::vector<std::string> stored;
  for (const SqlRow& row : h.store().dump("telemetry")) {
    // Columns are read by position: the account at 1 and the payload at 3. A change to the column
    // order of the telemetry table must be followed here.
    EXPECT_EQ(row[1], amal.id);
    stored.push_back(*row[3]);
  }
  // Sorting makes the comparison independent of the order in which dump() lists rows. '[' sorts
  // before '{', which is why payloads[1] is expected first.
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (std::vector<std::string>{payloads[1], payloads[0]}));

  const Answer big = h.client().post("/api/telemetry", {{"what", std::string(200, 'x')}}, token);
  EXPECT_EQ(big.status, 413);
  EXPECT_EQ(big.body["code"], "too_large");
  // A single brace is well under the size limit, so this refusal comes from the parser.
  EXPECT_EQ(h.client().postText("/api/telemetry", "{", token).body["code"], "bad_json");
}

// Replaces a file that already exists. The temporary stream is closed at the end of the statement,
// so the bytes are written before the test makes its next request.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST_P(MaterialTest, ReleasesArePublishedWithTheirDigests) {
  Harness h(GetParam());
  // Before release.json exists the route still answers, with an error code.
  EXPECT_EQ(h.client().get("/api/version").body["code"], "no_release");
  writeFile(h.releases() + "/ludara-0.3.1-linux-x86_64.tar.gz", "abc");
  writeFile(h.releases() + "/ludara-0.3.1-darwin.dmg", "");
  // Lies beside the release files but is not named in release.json, so it must not be served.
  writeFile(h.releases() + "/unlisted.bin", "secret");
  writeFile(h.releases() + "/release.json",
            R"({"version":"0.3.1","notes":"إصلاحات","files":{"linux-x86_64":"ludara-0.3.1-linux-x86_64.tar.gz","darwin-aarch64":"ludara-0.3.1-darwin.dmg"}})");
  const Answer v = h.client().get("/api/version");
  ASSERT_EQ(v.status, 200) << v.text;
  EXPECT_EQ(v.body["version"], "0.3.1");
  EXPECT_EQ(v.body["notes"], "إصلاحات");
  // SHA-256 of "abc" and of nothing, from FIPS 180-4's examples.
  EXPECT_EQ(v.body["platforms"]["linux-x86_64"],
            (Json{{"url", "https://service.ludara.test/dl/ludara-0.3.1-linux-x86_64.tar.gz"},
                  {"sha256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
                  {"size", 3}}));
  // The file for this platform is empty, and an empty file is published like the others.
  EXPECT_EQ(v.body["platforms"]["darwin-aarch64"]["sha256"],
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

  const Answer file = h.client().get("/dl/ludara-0.3.1-linux-x86_64.tar.gz");
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.text, "abc");
  // Being in the folder is not enough: release.json itself and the unlisted file are refused too.
  // The encoded slash tries to leave the route's folder after decoding, and the last two give no
  // name and a nested one.
  for (const char* refused : {"/dl/unlisted.bin", "/dl/release.json", "/dl/..%2Frelease.json", "/dl/.hidden",
                              "/dl/", "/dl/a/b"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(h.client().get(refused).status, 404);
  }

  // A file replaced under the same name is published with its new digest.
  writeFile(h.releases() + "/ludara-0.3.1-linux-x86_64.tar.gz", "abcd");
  // The name and release.json are unchanged and only the content differs, so a digest remembered
  // by name alone would fail here.
  EXPECT_EQ(h.client().get("/api/version").body["platforms"]["linux-x86_64"]["sha256"],
            sha256Hex("abcd"));

  const Answer page = h.client().get("/download");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.text.find("0.3.1"), std::string::npos);
  // The page must show the digest of the replaced file, in step with what /api/version now
  // answers.
  EXPECT_NE(page.text.find(sha256Hex("abcd")), std::string::npos);
  EXPECT_NE(page.text.find("dir=\"rtl\""), std::string::npos);
}

TEST_P(MaterialTest, ABrokenReleaseIsNotPublished) {
  Harness h(GetParam());
  // An empty version, a listed file that is not there, a name leading out of the folder, and text
  // that is not JSON. Each answers as if there were no release. Every round overwrites the same
  // release.json, so one harness serves them all.
  const char* broken[] = {
      R"({"version":"","files":{}})",
      R"({"version":"0.4.0","files":{"linux-x86_64":"missing.tar.gz"}})",
      R"({"version":"0.4.0","files":{"linux-x86_64":"../escape"}})",
      R"(not json)",
  };
  for (const char* release : broken) {
    SCOPED_TRACE(release);
    writeFile(h.releases() + "/release.json", release);
    EXPECT_EQ(h.client().get("/api/version").body.value("code", ""), "no_release");
  }
}

TEST_P(MaterialTest, InputOutsideTheRoutesGetsAnErrorBody) {
  Limits limits;
  limits.maxBodyBytes = 4096;
  Harness h(GetParam(), limits);
  h.addAccount("amal", "sesame");
  const std::string token = h.signIn("amal", "sesame");
  struct Case {
    const char* name;
    // The lambdas capture the harness and the token by reference and run only in the loop below,
    // while both are still alive.
    std::function<Answer()> call;
    int status;
    const char* code;
  };
  // The 5000 spaces exceed the limit of 4096 and get 413 although they are not JSON either, so
  // size is judged before parsing. The nested lists take only 2000 bytes, which leaves their depth
  // as the reason for refusal. The bad UTF-8 goes through postText because nlohmann's dump()
  // throws on such text by default.
  const Case cases[] = {
      {"unknown route", [&] { return h.client().get("/api/nothing"); }, 404, "not_found"},
      {"wrong method", [&] { return h.client().get("/api/auth/login"); }, 404, "not_found"},
      {"oversized body", [&] { return h.client().postText("/api/auth/login", std::string(5000, ' ')); }, 413, "too_large"},
      {"deep nesting", [&] { return h.client().postText("/api/rooms/poll", std::string(1000, '[') + std::string(1000, ']'), token); }, 400, "bad_json"},
      {"text that is not UTF-8", [&] { return h.client().postText("/api/friends/request", "{\"username\":\"\xFF\"}", token); }, 400, "bad_json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer a = c.call();
    EXPECT_EQ(a.status, c.status) << a.text;
    EXPECT_EQ(a.body.value("code", ""), c.code);
  }
  EXPECT_EQ(h.client().get("/api/friends", token).status, 200);  // and it still answers
}

}  // namespace
}  // namespace ludara::server::testing
