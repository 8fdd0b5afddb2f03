/*
 * Checks the command that keeps a copy of the user's progress, by sending it backups through a
 * dispatcher and looking at what lands on disk. The fixture gives each test its own temporary
 * root, and the tests choose the target folder under it. Three outcomes are told apart: a path
 * when the copy was kept, null when the folder was not acceptable, and a rejection when the
 * argument was not a backup. The naming of the copies is checked separately with a fixed time.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "core/platform/progress_copy.h"

namespace ludara::platform {
namespace {

namespace fs = std::filesystem;

Outcome invoke(const Dispatcher& d, const Json& args) {
  std::promise<Outcome> done;
  d.dispatch("keep_progress_copy", args, [&](Outcome o) { done.set_value(std::move(o)); });
  return done.get_future().get();
}

// A file that cannot be opened gives an empty string, which then fails the comparison with the
// backup.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ProgressCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's
    // folders.
    m_root = fs::temp_directory_path() / ("ludara-copy-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id may have left behind.
    fs::remove_all(m_root);
    fs::create_directories(m_root);
  }
  void TearDown() override { fs::remove_all(m_root); }

  fs::path m_root;
};

// The line breaks, spacing and Arabic text matter: the copy is compared byte for byte, so a
// command that parsed the backup and wrote it out again in another layout would fail.
const std::string kBackup =
    "{\n  \"kind\": \"ludara/backup\",\n  \"version\": 1,\n  \"savedAt\": \"2026-12-18T10:00:00.000Z\",\n"
    "  \"store\": {\"melodies\": [{\"nameAr\": \"لحن\"}]}\n}";

TEST_F(ProgressCopy, KeepsTheBackupTextInAPrivateFolderUnderItsOwnName) {
  WorkerPool pool(1);
  Dispatcher d(pool);
  // SetUp makes only the root, so the command has to create the missing parent folders as well.
  const fs::path folder = m_root / "data" / "app" / "backups";
  registerProgressCopyCommand(d, folder);

  std::vector<fs::path> kept;
  // Names carry the time to the second, so two quick copies would share one unless the command
  // picks another for the second.
  for (int i = 0; i < 2; ++i) {
    const Outcome o = invoke(d, {{"backup", kBackup}});
    ASSERT_TRUE(o.ok) << o.rejection;
    ASSERT_TRUE(o.value.is_string()) << o.value.dump();
    kept.emplace_back(o.value.get<std::string>());
  }
  // Two copies within the same second are both kept.
  EXPECT_NE(kept[0], kept[1]);
  for (const fs::path& file : kept) {
    SCOPED_TRACE(file.string());
    EXPECT_EQ(file.parent_path(), folder);
    EXPECT_TRUE(file.filename().string().starts_with("ludara-before-restore-"));
    EXPECT_EQ(contents(file), kBackup);
  }
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // The mask leaves out the file type and keeps the nine permission bits; 0700 means that the
  // owner alone may list, enter or write.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(ProgressCopy, RefusesWhatIsNotABackupAndWritesNothing) {
  struct Case {
    const char* name;
    Json args;
  };
  // The rows fail at successive depths: no argument, not a string, not JSON, the wrong kind, then
  // a store that is missing or not an object.
  const Case cases[] = {
      {"no backup", Json::object()},
      {"not text", {{"backup", Json{{"kind", "ludara/backup"}, {"store", Json::object()}}}}},
      {"not JSON", {{"backup", "ludara/backup store"}}},
      {"another kind of file", {{"backup", R"({"kind":"other","store":{}})"}}},
      {"no store", {{"backup", R"({"kind":"ludara/backup","version":1})"}}},
      {"a store that is not a record", {{"backup", R"({"kind":"ludara/backup","store":"x"})"}}},
      {"a list", {{"backup", "[]"}}},
  };
  WorkerPool pool(1);
  Dispatcher d(pool);
  const fs::path folder = m_root / "backups";
  registerProgressCopyCommand(d, folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = invoke(d, c.args);
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.rejection.find("`backup`"), std::string::npos) << o.rejection;
  }
  // The folder must not even exist, so the argument has to be judged before anything is created.
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(ProgressCopy, AnswersNullWhenTheFolderIsNotTheUsersOwn) {
  struct Case {
    const char* name;
    void (*plant)(const fs::path& root, const fs::path& folder);
  };
  // Each `plant` puts something unacceptable at the target path before the command runs.
  const Case cases[] = {
      {"a link to another folder",
       [](const fs::path& root, const fs::path& folder) {
         fs::create_directories(root / "elsewhere");
         fs::create_directory_symlink(root / "elsewhere", folder);
       }},
      {"a folder others may write to",
       [](const fs::path&, const fs::path& folder) {
         fs::create_directories(folder);
         fs::permissions(folder, fs::perms::all);
       }},
      {"a file in its place", [](const fs::path&, const fs::path& folder) { std::ofstream(folder) << "x"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = m_root / "backups";
    // The rows share one path, so what the last row planted must go first; the link, for one,
    // cannot be made where something already exists.
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    c.plant(m_root, folder);
    WorkerPool pool(1);
    Dispatcher d(pool);
    registerProgressCopyCommand(d, folder);
    const Outcome o = invoke(d, {{"backup", kBackup}});
    // A copy that could not be kept is a null answer, not a rejection: the request itself was
    // sound.
    ASSERT_TRUE(o.ok) << o.rejection;
    EXPECT_EQ(o.value, nullptr);
    // Nothing may be written through the link. In the other rows "elsewhere" does not exist, and
    // the first half of the condition keeps `is_empty` from throwing on a missing path.
    EXPECT_FALSE(fs::exists(m_root / "elsewhere") && !fs::is_empty(m_root / "elsewhere"));
  }
}

// 1797552000 is midnight UTC on that day, and the remaining 40805 seconds are 11 h 20 min 5 s,
// written as 112005. A name made from local time would fail on a machine in another time zone.
TEST(ProgressCopyName, IsTheUtcTimeOfTheCopy) {
  // 2026-12-18 11:20:05 UTC.
  const auto at = std::chrono::system_clock::from_time_t(1797592805);
  EXPECT_EQ(progressCopyName(at), "ludara-before-restore-2026-12-18-112005.json");
}

}  // namespace
}  // namespace ludara::platform
