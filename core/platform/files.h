#pragma once
#include <filesystem>
#include <string_view>

namespace ludara::platform {

// The user's own folder for files the application can fetch again (on Linux, XDG_CACHE_HOME or
// ~/.cache).
std::filesystem::path userCacheDir();

// The user's own folder for files the application keeps (on Linux, XDG_DATA_HOME or
// ~/.local/share).
std::filesystem::path userDataDir();

// `folder` is a real folder (not a symbolic link) owned by this user that nobody else may write
// to, so nobody else can plant or swap files inside it, or point it at another place.
bool isOwnFolder(const std::filesystem::path& folder);

// Creates `folder` and any missing parents, the last one readable by this user only (0700).
// False unless it then passes isOwnFolder.
bool ensureOwnFolder(const std::filesystem::path& folder);

// Writes `bytes` to `folder`/`name` (`name` a plain file name), replacing any file of that name. The bytes go to a hidden
// temporary file in the same folder first and take the final name only once complete and
// flushed, so the final name never holds a partial file. False on any failure, in which case
// nothing is left behind.
bool replaceFile(const std::filesystem::path& folder, std::string_view name,
                 std::string_view bytes);

}  // namespace ludara::platform
