#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "core/bridge/json.h"
#include "core/platform/desktop.h"

namespace ludara::service {

// "updates" in the application's folder of the user's cache folder: a shared temporary folder
// would let another user plant the folder, or a link in its place, before the first download.
std::filesystem::path updateFolder();

// 1 to 120 bytes of ASCII letters, digits, "-", "." and "_", not beginning with ".".
bool isAcceptedFileName(std::string_view name);

// Fetches `url` (only under the service's "/dl/"), checks the bytes against the published
// SHA-256 digest and saves them as `filename` in the update folder. Blocks for up to the
// download's time-out. Answers a ServiceReply whose body holds `path` and `bytes`.
Json downloadUpdate(const std::string& url, const std::string& sha256,
                    const std::string& filename);

// Shows a file of the update folder in the file manager. Answers a ServiceReply.
Json revealUpdateFile(const std::string& path, platform::Desktop& desktop);

// Opens the service's download page in the default browser. Answers a ServiceReply.
Json openDownloadPage(platform::Desktop& desktop);

}  // namespace ludara::service
