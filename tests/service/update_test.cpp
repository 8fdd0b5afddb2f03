/*
 * Runs the commands download_update, reveal_file and open_download_page against a scripted HTTPS
 * server and a launcher whose attempted command lines can be read back, and compares the answers
 * as exact JSON text. A download passes through checks of the address and file name, then one
 * request, then the digest check, and lands in the updates folder only after that. The tests tell
 * these stages apart by the failure code and by whether the server's request log grew. The request
 * log and the launch attempts pile up within a test, so table-driven cases compare them with a
 * count taken just before.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "core/service/sha256.h"
#include "core/service/update.h"
#include "tests/service/service_test_support.h"

namespace ludara::testing {
namespace {

namespace fs = std::filesystem;
using Delivery = Reply::Delivery;

// The tests compare these texts with dump() byte for byte, so key order and the absence of spaces
// are part of what is checked.
const char* const kFailed = R"({"ok":false,"failure":"failed"})";
const char* const kOffline = R"({"ok":false,"failure":"offline"})";
// Unlike the other two failures, this one carries a sentence for the user, and its wording is
// pinned here too.
const char* const kChecksum =
    R"({"ok":false,"failure":"checksum","message":"بصمة الملف لا تطابق المنشورة — لم يُحفظ. أعد المحاولة."})";

// A file that cannot be opened reads as an empty string, so a missing file shows up as a content
// mismatch and not as an error of its own.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the bytes
// can be read back as soon as this returns. An existing file is truncated first; a missing parent
// folder goes unreported.
void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A folder that does not exist gives an empty list, because the error code keeps the iterator from
// throwing. Directory order is unspecified, so the names are sorted to make them comparable with a
// fixed list.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The cast to unsigned char matters for bytes above 127: where char is signed they would reach
// toupper as negative values, which is undefined.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The three inputs exercise different padding: no data at all, a short single block, and 56 bytes,
// where the 0x80 marker and the 8-byte length no longer fit in the first 64-byte block (56 + 1 + 8
// = 65) and a second one is needed.
TEST(Sha256, MatchesTheStandardsExamples) {
  EXPECT_EQ(service::sha256Hex(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(service::sha256Hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(service::sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// Serves one installer whose bytes and digest the tests know, so a case can vary a single input
// and leave the rest valid.
class UpdateDownload : public ServiceTest {
 protected:
  // The numbered lines add up to 308,890 bytes (20,000 times 11 fixed characters plus 88,890
  // digits), and no two lines are alike, so lost, repeated or reordered pieces change the digest.
  UpdateDownload() {
    for (int i = 0; i < 20000; ++i) m_installer += "installer-" + std::to_string(i) + "\n";
    m_digest = service::sha256Hex(m_installer);
    m_server.route("/dl/ludara.AppImage", answer(200, m_installer, "application/octet-stream"));
  }
  // A refused download is still a successful command: the refusal sits inside the value as
  // "ok":false. A rejection of the command itself therefore counts as a test failure here, and its
  // text is printed.
  Json download(const std::string& url, const std::string& sha256, const std::string& filename) {
    Outcome o = run("download_update", {{"url", url}, {"sha256", sha256}, {"filename", filename}});
    EXPECT_TRUE(o.ok) << o.rejection;
    return o.value;
  }
  // Only computes the path. Tests that need the folder before the first download have to create it
  // themselves.
  fs::path folder() const { return m_tmp / "app.ludara.Ludara" / "updates"; }
  // The answer expected after the served installer was stored under this name; the byte count is
  // that of m_installer, so it fits no other content.
  std::string saved(const std::string& name) const {
    return Json{{"ok", true},
                {"body", {{"path", (folder() / name).string()}, {"bytes", m_installer.size()}}}}
        .dump();
  }

  std::string m_installer;
  std::string m_digest;
};

TEST_F(UpdateDownload, ChecksEveryStepBeforeSaving) {
  const std::string file = base() + "/dl/ludara.AppImage";
  // 116 letters plus the four characters "-_.9" make exactly 120 bytes, the longest name accepted,
  // and cover the permitted punctuation as well. One more character makes the 121-byte case.
  const std::string longestName = std::string(116, 'a') + "-_.9";
  Reply broken = answer(200, m_installer, "application/octet-stream");
  broken.delivery = Delivery::BreakMidBody;
  m_server.route("/dl/broken", broken);
  // The error body has a code of its own, yet the expected answer is the plain failure: nothing of
  // the body is passed on.
  m_server.route("/dl/error", answer(401, R"({"code":"bad_creds","error":"x"})"));
  m_server.route("/dl/0.4.0/ludara..AppImage", answer(200, m_installer, "application/octet-stream"));
  struct Case {
    const char* name;
    std::string url;
    std::string sha256;
    std::string filename;
    std::string expected;
    // False means the input must be turned down before anything goes over the network; true means
    // exactly one request, with no retry.
    bool requested;
  };
  // Address cases keep the digest and name valid, and name cases keep the address valid, so only
  // the named flaw can cause the refusal. Escapes count in decoded form: "%2e%2E" is refused like
  // "..", while two dots inside a longer name are fine. The shortened digest still leads to a
  // request and ends as a checksum failure, so its length is not checked beforehand. Surrounding
  // white space and upper case in a digest are tolerated. Refused cases mostly use the name "a",
  // which would appear in the final listing if one of them were stored.
  const Case cases[] = {
      {"another host", "https://elsewhere.invalid/dl/ludara.AppImage", m_digest, "a", kFailed, false},
      {"service host outside /dl/", base() + "/api/ludara.AppImage", m_digest, "a", kFailed, false},
      {"prefix compared case-sensitively", upper(base()) + "/dl/ludara.AppImage", m_digest, "a",
       kFailed, false},
      {"plain http", "http://service.ludara.test/dl/ludara.AppImage", m_digest, "a", kFailed, false},
      {"a dot-dot segment", base() + "/dl/../api/version", m_digest, "a", kFailed, false},
      {"an encoded dot-dot segment", base() + "/dl/%2e%2E/api/version", m_digest, "a", kFailed, false},
      {"a dot segment", base() + "/dl/./ludara.AppImage", m_digest, "a", kFailed, false},
      {"an empty segment", base() + "/dl//ludara.AppImage", m_digest, "a", kFailed, false},
      {"an encoded slash that empties a segment", base() + "/dl/%2F/ludara.AppImage", m_digest, "a",
       kFailed, false},
      {"the prefix alone", base() + "/dl/", m_digest, "a", kFailed, false},
      {"a backslash", base() + "/dl/..\\api\\version", m_digest, "a", kFailed, false},
      {"an encoded backslash", base() + "/dl/..%5Capi%5cversion", m_digest, "a", kFailed, false},
      {"a query", file + "?v=1", m_digest, "a", kFailed, false},
      {"a fragment", file + "#top", m_digest, "a", kFailed, false},
      {"a malformed escape", base() + "/dl/ludara.AppImage%2", m_digest, "a", kFailed, false},
      {"an encoded NUL", base() + "/dl/x%00.bin", m_digest, "a", kFailed, false},
      {"an encoded line feed", base() + "/dl/x%0a.bin", m_digest, "a", kFailed, false},
      {"an encoded delete", base() + "/dl/x%7F.bin", m_digest, "a", kFailed, false},
      {"a raw tab", base() + "/dl/x\t.bin", m_digest, "a", kFailed, false},
      {"dots inside a deeper name", base() + "/dl/0.4.0/ludara..AppImage", m_digest, "deeper.AppImage",
       saved("deeper.AppImage"), true},
      {"name with a slash", file, m_digest, "a/b", kFailed, false},
      {"name starting with a dot", file, m_digest, ".AppImage", kFailed, false},
      {"name with a space", file, m_digest, "a b", kFailed, false},
      {"name with a non-ASCII letter", file, m_digest, "لودارا.AppImage", kFailed, false},
      {"empty name", file, m_digest, "", kFailed, false},
      {"name of 121 bytes", file, m_digest, longestName + "x", kFailed, false},
      {"parent folder as name", file, m_digest, "..", kFailed, false},
      {"63-digit digest", file, m_digest.substr(1), "a", kChecksum, true},
      {"digest of other bytes", file, service::sha256Hex("other"), "a", kChecksum, true},
      {"404", base() + "/dl/missing", m_digest, "a", kFailed, true},
      {"error status with a service code", base() + "/dl/error", m_digest, "a", kFailed, true},
      {"connection breaks mid-body", base() + "/dl/broken", m_digest, "a", kOffline, true},
      {"upper-case digest with a trailing newline", file, upper(m_digest) + "\n",
       "ludara-0.4.0-linux-x86_64.AppImage", saved("ludara-0.4.0-linux-x86_64.AppImage"), true},
      {"name of 120 bytes, digest in spaces", file, "  " + m_digest + " ", longestName,
       saved(longestName), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log also holds the requests of earlier cases, so only the growth during this case says
    // anything.
    const std::size_t before = m_server.received().size();
    EXPECT_EQ(download(c.url, c.sha256, c.filename).dump(), c.expected);
    EXPECT_EQ(m_server.received().size(), before + (c.requested ? 1 : 0));
  }
  // Only the two accepted files were written, whole, with nothing left over beside them.
  EXPECT_EQ(listing(folder()),
            (std::vector<std::string>{longestName, "deeper.AppImage", "ludara-0.4.0-linux-x86_64.AppImage"}));
  EXPECT_EQ(readFile(folder() / longestName), m_installer);
}

// Tries a failing and then a succeeding download onto the same existing file. The first must leave
// the old bytes in place, the second must replace them completely.
TEST_F(UpdateDownload, ReplacesAFileOnlyWithVerifiedBytes) {
  fs::create_directories(folder());
  writeFile(folder() / "same.bin", "earlier version");
  const std::string url = base() + "/dl/ludara.AppImage";
  // This digest matches the file already on disk but not the served bytes, so an implementation
  // that hashed the existing file would wrongly pass it.
  EXPECT_EQ(download(url, service::sha256Hex("earlier version"), "same.bin").dump(), kChecksum);
  EXPECT_EQ(readFile(folder() / "same.bin"), "earlier version");
  EXPECT_EQ(download(url, m_digest, "same.bin").dump(), saved("same.bin"));
  EXPECT_EQ(readFile(folder() / "same.bin"), m_installer);
  // A single name also shows that neither attempt left a partial file behind.
  EXPECT_EQ(listing(folder()), std::vector<std::string>{"same.bin"});
}

TEST_F(UpdateDownload, KeepsDownloadsInAFolderOfTheUsersCacheThatOnlyTheUserCanOpen) {
  const Json got = download(base() + "/dl/ludara.AppImage", m_digest, "ludara.AppImage");
  ASSERT_TRUE(got["ok"].get<bool>()) << got.dump();
  EXPECT_EQ(got["body"]["path"], (m_tmp / "app.ludara.Ludara/updates/ludara.AppImage").string());
  // The mask drops the set-id and sticky bits, so the comparison is with exactly 0700: full access
  // for the owner and none for group or others.
  EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// Whoever could make the folder, or a link in its place, could have the file manager show any
// file of this machine (a link to /etc shows /etc/shadow) and could swap what was downloaded.
TEST_F(UpdateDownload, UsesNoUpdateFolderThatIsNotTheUsersAlone) {
  struct Case {
    const char* name;
    // Puts the unacceptable folder or link at folder(); the loop guarantees that the parent exists
    // and the place itself is free.
    std::function<void()> make;
  };
  const fs::path elsewhere = m_tmp / "elsewhere";
  const Case cases[] = {
      {"a link to another folder",
       [&] { fs::create_directory_symlink(elsewhere, folder()); }},
      {"a folder others may write to",
       [&] {
         fs::create_directory(folder());
         // Set in a separate step because the umask would strip the write bits from the mode at
         // creation.
         fs::permissions(folder(), fs::perms::all);
       }},
      {"a folder its group may write to",
       [&] {
         fs::create_directory(folder());
         fs::permissions(folder(), fs::perms::owner_all | fs::perms::group_all);
       }},
      {"a folder of another user",
       [&] {
         fs::create_directory(folder());
         // Giving a folder away takes root. Without it the folder is removed again, and its
         // absence tells the loop to skip the case.
         if (::chown(folder().c_str(), 65534, 65534) != 0) fs::remove(folder());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from nothing. For a link left by an earlier case this removes the link
    // itself, not the folder it points to.
    fs::remove_all(folder());
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    fs::create_directories(folder().parent_path());
    writeFile(elsewhere / "shadow", "secret");
    c.make();
    // exists() follows links, and the link's target was just created, so only the failed change of
    // owner ends up here.
    if (!fs::exists(folder())) {
      GTEST_LOG_(INFO) << "skipped: only root can give a folder to another user";
      continue;
    }
    // Through the link, "shadow" is already visible from the other folder. The real folders need
    // their own copy, so that reveal_file is refused because of the folder and not because the
    // file is missing.
    if (!fs::is_symlink(folder())) writeFile(folder() / "shadow", "secret");
    EXPECT_EQ(download(base() + "/dl/ludara.AppImage", m_digest, "a").dump(), kFailed);
    EXPECT_EQ(run("reveal_file", {{"path", (folder() / "shadow").string()}}).value.dump(), kFailed);
    EXPECT_FALSE(fs::exists(folder() / "a"));
  }
  EXPECT_TRUE(m_launcher.attempts().empty());
}

using RevealAndOpen = UpdateDownload;

TEST_F(RevealAndOpen, RevealOnlyRegularFilesOfTheUpdateFolder) {
  const Json got = download(base() + "/dl/ludara.AppImage", m_digest, "ludara.AppImage");
  ASSERT_TRUE(got["ok"].get<bool>()) << got.dump();
  const std::string downloaded = got["body"]["path"].get<std::string>();
  writeFile(m_tmp / "outside.bin", "x");
  // The result is "updates-other" beside "updates": a plain comparison of leading text would take
  // its files for files of the update folder.
  const fs::path other = folder().string() + "-other";
  fs::create_directories(other);
  writeFile(other / "a.bin", "x");
  fs::create_directories(folder() / "sub");
  fs::create_symlink(m_tmp / "outside.bin", folder() / "escape.bin");
  // The two links differ only in where they lead. This one is accepted because its target is a
  // regular file inside the folder, while the one before it leads out.
  fs::create_symlink(folder() / "ludara.AppImage", folder() / "alias.AppImage");

  struct Case {
    const char* name;
    std::string path;
    bool ok;
  };
  // Paths with ".." are refused even where they resolve to the downloaded file. In the NUL case
  // the explicit length 5 keeps the zero byte in the string; a C call would stop there and see the
  // real file's name.
  const Case cases[] = {
      {"outside the folder", (m_tmp / "outside.bin").string(), false},
      {"a folder whose name only begins the same", (other / "a.bin").string(), false},
      {"through ..", (folder() / "../updates/ludara.AppImage").string(), false},
      {"through .. that stays inside", (folder() / "sub/../ludara.AppImage").string(), false},
      {"the folder itself", folder().string(), false},
      {"the folder with a trailing slash", folder().string() + "/", false},
      {"a sub-folder", (folder() / "sub").string(), false},
      {"a missing file", (folder() / "missing.AppImage").string(), false},
      {"a relative path", "updates/ludara.AppImage", false},
      {"a link that leads outside", (folder() / "escape.bin").string(), false},
      {"a NUL byte after a real file's name", downloaded + std::string("\0junk", 5), false},
      {"a link to a file inside", (folder() / "alias.AppImage").string(), true},
      {"the downloaded file", downloaded, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = m_launcher.attempts().size();
    Outcome o = run("reveal_file", {{"path", c.path}});
    ASSERT_TRUE(o.ok) << o.rejection;
    EXPECT_EQ(o.value.dump(), c.ok ? R"({"ok":true,"body":null})" : kFailed);
    const auto attempts = m_launcher.attempts();
    // Must stop the test on a mismatch: back() below is only valid when this case added an
    // attempt.
    ASSERT_EQ(attempts.size(), before + (c.ok ? 1 : 0));
    if (c.ok) {
      EXPECT_EQ(attempts.back().at(0), "gdbus");
      // Argument 9 is the list of addresses in gdbus's text form. It holds the path as it was
      // asked for, so for the alias the link is shown and not its target.
      EXPECT_EQ(attempts.back().at(9), "['" + platform::fileUri(c.path) + "']");
    }
  }
}

// Both commands have what they need, a configured page and a downloaded file, so the failures in
// the second half can only come from the programs that do not start.
TEST_F(RevealAndOpen, AnswerFailedWhenNoProgramStarts) {
  const Json got = download(base() + "/dl/ludara.AppImage", m_digest, "ludara.AppImage");
  const std::string downloaded = got["body"]["path"].get<std::string>();
  EXPECT_EQ(run("open_download_page", Json::object()).value.dump(), R"({"ok":true,"body":null})");
  EXPECT_EQ(m_launcher.attempts().back(),
            (std::vector<std::string>{"xdg-open", base() + "/download"}));

  m_launcher.missing = {"gdbus", "xdg-open"};
  EXPECT_EQ(run("open_download_page", Json::object()).value.dump(), kFailed);
  EXPECT_EQ(run("reveal_file", {{"path", downloaded}}).value.dump(), kFailed);
}

}  // namespace
}  // namespace ludara::testing
