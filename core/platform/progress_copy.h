#pragma once
#include <chrono>
#include <filesystem>
#include <string>

#include "core/bridge/dispatcher.h"

namespace ludara::platform {

// Where the student's progress is kept before a backup replaces it: a private folder of the
// user's own data (on Linux, $XDG_DATA_HOME/<bundle id>/backups), never a cache the system may
// clear.
std::filesystem::path progressCopyFolder();

// The file name of a copy kept at `now` (UTC), e.g. "ludara-before-restore-2026-12-18-112005.json".
std::string progressCopyName(std::chrono::system_clock::time_point now);

// Registers `keep_progress_copy {backup}`: the page's whole progress store, as the text of a
// backup file, is written into `folder` before a restore replaces it. Answers the path of the
// file, or null when it could not be written (then the page must not replace anything). A text
// that is not a backup file is refused, so the command cannot be used to write other files; the
// page chooses neither the folder nor the name. Runs on the worker pool: it waits for the disk.
void registerProgressCopyCommand(Dispatcher& dispatcher, std::filesystem::path folder);

}  // namespace ludara::platform
