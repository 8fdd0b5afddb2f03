#pragma once
#include <filesystem>
#include <string_view>

namespace ludara::platform {

// The per-user temporary folder that the system gives this process.
std::filesystem::path userTempDir();

// Creates `folder` and any missing parents. The last component must end up a real folder (not
// a symbolic link) owned by this user, so that nobody else who can write to a shared
// temporary folder can plant or swap files inside it. False otherwise.
bool ensureOwnFolder(const std::filesystem::path& folder);

// Writes `bytes` to `folder`/`name` (`name` a plain file name), replacing any file of that name. The bytes go to a hidden
// temporary file in the same folder first and take the final name only once complete and
// flushed, so the final name never holds a partial file. False on any failure, in which case
// nothing is left behind.
bool replaceFile(const std::filesystem::path& folder, std::string_view name,
                 std::string_view bytes);

}  // namespace ludara::platform
