/*
 * Answers `keep_progress_copy` in two stages. The handler checks the text while it builds the
 * task, so an unfit argument throws before there is a task to run. The task then makes the folder,
 * picks a free name and writes the file, and a failure of the folder or the write is answered as
 * null instead of thrown.
 */
#include "core/platform/progress_copy.h"

#include <ctime>
#include <system_error>

#include "core/app_config.h"
#include "core/bridge/json_limits.h"
#include "core/platform/files.h"

namespace ludara::platform {
namespace {

namespace fs = std::filesystem;

std::string backupText(const Args& a) {
  std::string text = a.text("backup");
  std::optional<Json> parsed = parseOutsideJson(text);
  if (!parsed || !parsed->is_object() || parsed->value("kind", Json()) != "ludara/backup" ||
      !parsed->contains("store") || !(*parsed)["store"].is_object()) {
    throw ArgError("invalid argument `backup` for command `" + a.command() + "`: not a backup file");
  }
  // Parsing only checks the text; the copy holds it exactly as received, not written out anew.
  return text;
}

// A free name in `folder`: two restores within one second keep both copies.
std::string freeName(const fs::path& folder, const std::string& name) {
  const std::string stem = fs::path(name).stem().string();
  std::string candidate = name;
  std::error_code ec;
  // If "a.json" is taken, "a-2.json" is tried next, then "a-3.json".
  for (int n = 2; fs::exists(folder / candidate, ec); ++n) candidate = stem + "-" + std::to_string(n) + ".json";
  return candidate;
}

Json keepCopy(const fs::path& folder, const std::string& text) {
  if (!ensureOwnFolder(folder)) return nullptr;
  const std::string name = freeName(folder, progressCopyName(std::chrono::system_clock::now()));
  if (!replaceFile(folder, name, text)) return nullptr;
  return (folder / name).string();
}

}  // namespace

fs::path progressCopyFolder() { return userDataDir() / config::kBundleId / "backups"; }

std::string progressCopyName(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  // A stamp such as "2026-12-18-112005" takes 17 characters and its terminator.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &utc);
  return std::string("ludara-before-restore-") + stamp + ".json";
}

void registerProgressCopyCommand(Dispatcher& d, fs::path folder) {
  d.addAsync("keep_progress_copy", [folder = std::move(folder)](const Args& a) {
    // The folder is copied because the handler keeps its own for later calls.
    return Dispatcher::Task([folder, text = backupText(a)] { return keepCopy(folder, text); });
  });
}

}  // namespace ludara::platform
