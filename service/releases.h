#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace ludara::server {

struct ReleaseFile {
  std::string name;
  std::string sha256;
  std::uintmax_t size = 0;
};

struct Release {
  std::string version;
  std::string notes;
  std::map<std::string, ReleaseFile> platforms;  // platform key → file
};

// The release folder: "release.json" (`version`, `notes`, `files`: platform key → file name in
// the same folder) and the files it names. Digests are computed by the service, so the folder
// holds nothing that could disagree with the files; they are computed again only when a file
// changes.
class ReleaseFolder {
 public:
  explicit ReleaseFolder(std::filesystem::path folder) : m_folder(std::move(folder)) {}

  // None when there is no folder, or its "release.json" or a file it names is missing or
  // malformed.
  std::optional<Release> current();
  // The path of a file that the current release names, or none.
  std::optional<std::filesystem::path> file(const std::string& name);

 private:
  std::optional<ReleaseFile> describe(const std::string& name);

  struct Known {
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    std::string sha256;
  };
  std::filesystem::path m_folder;
  std::mutex m_mutex;
  std::map<std::string, Known> m_digests;
};

// A name the application accepts for a downloaded file: 1 to 120 ASCII letters, digits, "-",
// "." or "_", not beginning with ".".
bool isPlainFileName(const std::string& name);

// The answer of /api/version: `version`, `notes`, `platforms` with `url`, `sha256`, `size`.
nlohmann::json releaseJson(const Release& release, const std::string& publicUrl);
// The download page: the release in Arabic, right to left, with its files and their digests.
std::string downloadPage(const std::optional<Release>& release, const std::string& publicUrl);

}  // namespace ludara::server
