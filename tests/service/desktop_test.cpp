/*
 * Checks how a file is shown to the user and how programs are started. The first test hands the
 * desktop a launcher that only records, so each fallback plays out without a real file manager.
 * The second starts real programs through the system launcher and waits for their exit reports.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "core/platform/launcher.h"
#include "core/platform/linux/linux_desktop.h"
#include "tests/service/service_test_support.h"

namespace ludara::testing {
namespace {

using Argv = std::vector<std::string>;

TEST(LinuxDesktop, RevealsThroughTheFileManagerElseOpensTheFolder) {
  const std::string file = "/tmp/it's a dir/ملف.bin";
  // Percent-encoding works on bytes, so the apostrophe becomes `%27` and each Arabic letter two
  // escapes. A bare apostrophe would end the quoted string inside gdbus's list.
  const Argv showItems = {"gdbus", "call", "--session",
                          "--dest", "org.freedesktop.FileManager1",
                          "--object-path", "/org/freedesktop/FileManager1",
                          "--method", "org.freedesktop.FileManager1.ShowItems",
                          "['file:///tmp/it%27s%20a%20dir/%D9%85%D9%84%D9%81.bin']", ""};
  const Argv openFolder = {"xdg-open", "/tmp/it's a dir"};
  struct Case {
    const char* name;
    std::vector<std::string> missing;
    std::vector<std::string> failing;
    bool revealed;
    std::vector<Argv> attempts;
  };
  const Case cases[] = {
      {"file manager answers", {}, {}, true, {showItems}},
      {"no file manager on the bus", {}, {"gdbus"}, true, {showItems, openFolder}},
      {"no gdbus program", {"gdbus"}, {}, true, {showItems, openFolder}},
      {"nothing can be started", {"gdbus", "xdg-open"}, {}, false, {showItems, openFolder}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingLauncher launcher;
    launcher.missing = c.missing;
    launcher.failing = c.failing;
    platform::LinuxDesktop desktop(launcher);
    EXPECT_EQ(desktop.revealFile(file), c.revealed);
    EXPECT_EQ(launcher.attempts(), c.attempts);
  }
}

TEST(SystemLauncher, StartsProgramsWithoutAShellOrWaiting) {
  struct Case {
    const char* name;
    Argv argv;
    bool started;
    bool succeeded;
  };
  // In a shell, `;` would split the command and `$(x)` would be run; `test` succeeds only if both
  // strings arrive whole and equal.
  const Case cases[] = {
      {"program that succeeds", {"true"}, true, true},
      {"program that fails", {"false"}, true, false},
      {"arguments reach the program literally", {"test", "a;b $(x)", "=", "a;b $(x)"}, true, true},
      {"missing program", {"ludara-no-such-program"}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Shared with the callback, which may outlive this scope if the wait below gives up.
    auto exited = std::make_shared<std::promise<bool>>();
    const bool started =
        platform::systemLauncher().start(c.argv, [exited](bool ok) { exited->set_value(ok); });
    EXPECT_EQ(started, c.started);
    // A program that never started has no exit to report, so waiting would only use up the ten
    // seconds.
    if (!started) continue;
    auto result = exited->get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(result.get(), c.succeeded);
  }
}

}  // namespace
}  // namespace ludara::testing
