// The administrator's tool: opening accounts, reviewing requests, grants, expiry, suspension.
#include <cstdio>
#include <filesystem>

#include <sys/stat.h>

#include "service/secrets.h"
#include "tests/server/harness.h"

namespace ludara::server::testing {
namespace {

struct ToolRun {
  int status;
  std::string output;
};

// Runs the tool on `db` with `input` as its standard input.
ToolRun admin(const std::string& db, const std::string& arguments, const std::string& input = "") {
  // The shell splits `arguments` at spaces, while `input` sits between single quotes and so must
  // not hold one itself. printf '%s' passes backslashes on untouched, and the final 2>&1 puts the
  // tool's error messages into `output` too.
  const std::string command = "printf '%s' '" + input + "' | " + LUDARA_ADMIN_BINARY + " --db " + db + " " +
                              arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // Comes after reading to the end of the output. The status of a pipeline is that of its last
  // command, here the tool and not printf.
  const int status = pclose(pipe);
  // A shell that was killed has no exit code; -1 keeps it apart from the 0 and 2 that the tests
  // expect.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class AdminTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/ludara-admin-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    // Only the path is made here. The file appears when the tool or store() first opens it, so a
    // test may begin with either.
    db = m_folder + "/service.db";
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }
  // Opens the file the tool works on, so a test can prepare rows for it and afterwards check what
  // was really stored, not just what was printed.
  Store store() { return Store(openSqlite(db)); }

  std::string db;

 private:
  std::string m_folder;
};

TEST_F(AdminTest, CommandsChangeTheAccountsTheyName) {
  struct Case {
    const char* arguments;
    const char* input;
    int status;
  };
  // The rows run in order on one database and build on each other: the second add fails because
  // the first took the name, and the checks after the loop see the sum of all rows. Status 2 marks
  // a refused command.
  const Case cases[] = {
      {"add amal --name-ar أمل --contact a@example.test --grant assist", "", 0},
      {"add amal --name-ar أمل", "", 2},                  // the name is taken
      {"add chadi", "", 2},                               // no Arabic name
      {"add ab --name-ar ب", "", 2},                       // too short a login name
      {"password amal", "sesame\n", 0},
      {"password amal", "", 2},                           // no password given
      {"grant amal telemetry 3", "", 0},
      {"grant amal everything", "", 2},
      {"expire amal 10", "", 0},
      {"password nobody", "pw\n", 2},
      {"frobnicate amal", "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun r = admin(db, c.arguments, c.input);
    EXPECT_EQ(r.status, c.status) << r.output;
  }
  Store s = store();
  const auto amal = s.accountByName("amal");
  ASSERT_TRUE(amal);
  EXPECT_EQ(amal->nameAr, "أمل");
  EXPECT_EQ(amal->contact, "a@example.test");
  EXPECT_TRUE(verifyPassword("sesame", amal->passwordHash));
  EXPECT_NE(amal->passwordHash.find("$argon2id$"), std::string::npos);
  // Read after the tool has run, so the time left is slightly under the full span: ten days are
  // 864,000,000 ms, and the minute of tolerance covers the commands in between.
  const Millis now = systemMillis();
  ASSERT_TRUE(amal->expiresAt);
  EXPECT_NEAR(double(*amal->expiresAt - now), 10 * 86'400'000.0, 60'000);
  const auto grants = s.grants(amal->id);
  // Exactly two: the refused grant of "everything" must not have left a row behind.
  ASSERT_EQ(grants.size(), 2u);
  EXPECT_EQ(grants[0].name, "assist");
  // A grant given with add has no end, while "grant amal telemetry 3" ends after three days.
  EXPECT_FALSE(grants[0].until);
  EXPECT_EQ(grants[1].name, "telemetry");
  ASSERT_TRUE(grants[1].until);
  EXPECT_NEAR(double(*grants[1].until - now), 3 * 86'400'000.0, 60'000);
  EXPECT_FALSE(s.accountByName("chadi"));
}

TEST_F(AdminTest, RequestsAreApprovedIntoAccountsOrRejected) {
  {
    // The inner block closes this Store before the tool opens the same file.
    Store s = store();
    s.addAccountRequest({"r1", "salma", "سلمى", "s@example.test", "note", 1, "waiting"});
    s.addAccountRequest({"r2", "spam", "x", "", "", 2, "waiting"});
  }
  const ToolRun listed = admin(db, "requests");
  EXPECT_NE(listed.output.find("r1\tsalma\tسلمى\ts@example.test\tnote"), std::string::npos) << listed.output;
  EXPECT_EQ(admin(db, "approve r1 --days 30 --grant telemetry").status, 0);
  // The first approval took r1 out of the waiting state, so a second one cannot open another
  // account.
  EXPECT_EQ(admin(db, "approve r1").status, 2);  // no longer waiting
  EXPECT_EQ(admin(db, "reject r2").status, 0);
  // Only waiting requests are listed. With r1 approved and r2 rejected nothing is printed, on the
  // error stream either.
  EXPECT_EQ(admin(db, "requests").output, "");
  Store s = store();
  const auto salma = s.accountByName("salma");
  ASSERT_TRUE(salma);
  EXPECT_EQ(salma->contact, "s@example.test");
  EXPECT_TRUE(salma->expiresAt);
  EXPECT_TRUE(s.grantsInForce(salma->id, systemMillis()).telemetry);
  EXPECT_FALSE(s.accountByName("spam"));
}

TEST_F(AdminTest, SuspendingRevokesEverySignIn) {
  ASSERT_EQ(admin(db, "add amal --name-ar أمل").status, 0);
  {
    Store s = store();
    const std::string id = s.accountByName("amal")->id;
    s.addToken("d1", {id, 1, 2, false});
    s.addToken("d2", {id, 1, 2, false});
  }
  const ToolRun r = admin(db, "suspend amal");
  EXPECT_EQ(r.status, 0);
  // Compared whole, so any extra line or warning fails the test. The count is of sign-ins this
  // command revoked, here d1 and d2.
  EXPECT_EQ(r.output, "suspended amal; revoked 2 sign-ins\n");
  Store s = store();
  EXPECT_TRUE(s.accountByName("amal")->suspended);
  EXPECT_TRUE(s.token("d1")->revoked);
  EXPECT_TRUE(s.token("d2")->revoked);
  EXPECT_EQ(admin(db, "resume amal").status, 0);
  EXPECT_FALSE(store().accountByName("amal")->suspended);
}

// The link the student chooses the password on: printed by add and approve, made again by
// link, each replacing the one before, and only its digest kept.
TEST_F(AdminTest, OpeningPrintsAOneTimeLinkInsteadOfTakingAPassword) {
  const ToolRun opened = admin(db, "add amal --name-ar أمل --public-url https://school.example");
  ASSERT_EQ(opened.status, 0) << opened.output;
  const std::string prefix = "https://school.example/account/password?link=";
  const auto at = opened.output.find(prefix);
  ASSERT_NE(at, std::string::npos) << opened.output;
  // Takes the 64 characters after the prefix; the check below fails if any of them is not a
  // lower-case hex digit.
  const std::string secret = opened.output.substr(at + prefix.size(), 64);
  EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
  {
    Store s = store();
    // The lookup goes by digest, as the secret itself is not what the store is asked for.
    EXPECT_TRUE(s.passwordLinkAccount(tokenDigest(secret), systemMillis()));
    // Until the student has chosen a password, an empty one must not open the account.
    EXPECT_FALSE(verifyPassword("", s.accountByName("amal")->passwordHash));
  }
  // Run without --public-url, so the link falls back to the local address.
  const ToolRun again = admin(db, "link amal");
  EXPECT_NE(again.output.find("https://localhost:8443/account/password?link="), std::string::npos) << again.output;
  Store s = store();
  EXPECT_FALSE(s.passwordLinkAccount(tokenDigest(secret), systemMillis()));  // replaced
  // No stored cell may occur in what was printed, which shows that the secret is not kept as it
  // is. A null cell becomes "-" because an empty string would be found in any output.
  for (const SqlRow& row : s.dump("password_links"))
    for (const auto& cell : row) EXPECT_EQ(again.output.find(cell.value_or("-")), std::string::npos);
}

TEST_F(AdminTest, TheToolSaysWhatItDidAndEscapesWhatItPrints) {
  ASSERT_EQ(admin(db, "add amal --name-ar أمل --days 365").status, 0);
  {
    Store s = store();
    // The name holds terminal escapes, the second field a right-to-left override (U+202E), the
    // note a line break. The literal is split before "evil" because \xae would otherwise take the
    // e as a further hex digit.
    s.addAccountRequest({"r1", "eve\x1b]0;owned\x07", "\xe2\x80\xae" "evil", "c", "\x1b[2J\nforged", 1, "waiting"});
    const std::string id = s.accountByName("amal")->id;
    s.addToken("d1", {id, 1, systemMillis() + 86'400'000, false});
  }
  struct Case {
    const char* arguments;
    const char* input;
    int status;
    const char* shows;
    // Text that must not occur in the output, or nullptr when there is nothing to rule out.
    const char* never;
  };
  // Order matters: the new password revokes d1, the one sign-in, so the suspension after it finds
  // 0 left. In the requests row the tabs between fields stay real, while the line break inside the
  // note is printed as \x0a and cannot start a forged line.
  const Case cases[] = {
      {"accounts", "", 0, "amal\tأمل\tcloses: 365 days\n", nullptr},
      {"requests", "", 0, "r1\teve\\x1b]0;owned\\x07\t\\u202eevil\tc\t\\x1b[2J\\x0aforged\n", "\x1b"},
      {"password amal", "new-one\n", 0, "new password for amal; revoked 1 sign-ins\n", nullptr},
      {"--help", "", 0, "usage: ludara-service-admin", "needs a value"},
      {"suspend amal", "", 0, "suspended amal; revoked 0 sign-ins\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun r = admin(db, c.arguments, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.output.find(c.shows), std::string::npos) << r.output;
    if (c.never) {
      EXPECT_EQ(r.output.find(c.never), std::string::npos) << r.output;
    }
  }
  EXPECT_TRUE(verifyPassword("new-one", store().accountByName("amal")->passwordHash));
  // Password hashes and every student's name: the database is its owner's alone.
  struct stat info {};
  ASSERT_EQ(stat(db.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: 0600 is read and write for the
  // owner, nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace ludara::server::testing
