/*
 * Reads the published version from a folder and renders it as JSON or an HTML page. current()
 * parses release.json and passes each file name to describe(), which takes the digest from
 * m_digests or computes it. file() goes through current() too, so it gives a path just for a name
 * the release lists at that moment. Calls share m_digests under m_mutex, while release.json is
 * read again each time.
 */
#include "service/releases.h"

#include <fstream>
#include <sstream>

#include "service/printable.h"
#include "service/secrets.h"

namespace ludara::server {
namespace {

namespace fs = std::filesystem;

// Only files that are what they say: a symbolic link in the release folder could point the
// service at any file of the machine.
bool isPlainFile(const fs::path& path) {
  std::error_code error;
  // symlink_status looks at the link itself, not its target. A missing path has a type other than
  // regular, so it fails here without an exception.
  return fs::symlink_status(path, error).type() == fs::file_type::regular && !error;
}

std::optional<std::string> readFile(const fs::path& path) {
  if (!isPlainFile(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

}  // namespace

bool isPlainFileName(const std::string& name) {
  if (name.empty() || name.size() > 120 || name[0] == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::optional<ReleaseFile> ReleaseFolder::describe(const std::string& name) {
  // Checked before the join: an absolute name would replace m_folder in the path, and one with
  // slashes could leave it.
  if (!isPlainFileName(name) || name == "release.json") return std::nullopt;
  const fs::path path = m_folder / name;
  std::error_code error;
  if (!isPlainFile(path)) return std::nullopt;
  const auto modified = fs::last_write_time(path, error);
  const auto size = fs::file_size(path, error);
  if (error) return std::nullopt;
  // Held through the read and the hash, so requests arriving together for a changed file compute
  // its digest once while the others wait.
  std::lock_guard lock(m_mutex);
  auto known = m_digests.find(name);
  if (known == m_digests.end() || known->second.modified != modified || known->second.size != size) {
    const auto bytes = readFile(path);
    if (!bytes) return std::nullopt;
    // The size is that of the bytes hashed, so the two agree. The time was taken before the read:
    // a later write leaves a newer one on disk, and the next call hashes again.
    known = m_digests.insert_or_assign(name, Known{modified, bytes->size(), sha256Hex(*bytes)}).first;
  }
  return ReleaseFile{name, known->second.sha256, known->second.size};
}

std::optional<Release> ReleaseFolder::current() {
  const auto text = readFile(m_folder / "release.json");
  if (!text) return std::nullopt;
  // With exceptions off, malformed text gives a discarded value, which is_object() turns away.
  const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  if (!doc.is_object() || !doc.contains("version") || !doc["version"].is_string() ||
      doc["version"].get<std::string>().empty())
    return std::nullopt;
  Release release{doc["version"], "", {}};
  if (const auto notes = doc.find("notes"); notes != doc.end() && notes->is_string())
    release.notes = *notes;
  const auto files = doc.find("files");
  // Without files the release still stands, with no platforms; a single bad entry below withdraws
  // it whole.
  if (files == doc.end() || !files->is_object()) return release;
  for (const auto& [platform, name] : files->items()) {
    if (!name.is_string()) return std::nullopt;
    auto file = describe(name.get<std::string>());
    if (!file) return std::nullopt;
    release.platforms.emplace(platform, std::move(*file));
  }
  return release;
}

std::optional<fs::path> ReleaseFolder::file(const std::string& name) {
  const auto release = current();
  if (!release) return std::nullopt;
  for (const auto& [platform, file] : release->platforms)
    if (file.name == name) return m_folder / name;
  return std::nullopt;
}

nlohmann::json releaseJson(const Release& release, const std::string& publicUrl) {
  // Starts as an object so that a release without platforms gives {} and not null.
  nlohmann::json platforms = nlohmann::json::object();
  for (const auto& [platform, file] : release.platforms)
    platforms[platform] = {{"url", publicUrl + "/dl/" + file.name},
                           {"sha256", file.sha256},
                           {"size", file.size}};
  return {{"version", release.version}, {"notes", release.notes}, {"platforms", platforms}};
}

std::string downloadPage(const std::optional<Release>& release, const std::string& publicUrl) {
  std::string html =
      "<!doctype html><html lang=\"ar\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
      "<title>لودارا — التنزيل</title></head><body><h1>تنزيل لودارا</h1>";
  if (!release) return html + "<p>لا يوجد إصدار منشور الآن.</p></body></html>";
  html += "<p>الإصدار " + escapeHtml(release->version) + "</p>";
  if (!release->notes.empty()) html += "<p>" + escapeHtml(release->notes) + "</p>";
  html += "<table><tr><th>النظام</th><th>الملف</th><th>البصمة (SHA-256)</th></tr>";
  for (const auto& [platform, file] : release->platforms)
    html += "<tr><td dir=\"ltr\">" + escapeHtml(platform) + "</td><td><a href=\"" +
            escapeHtml(publicUrl + "/dl/" + file.name) + "\">" + escapeHtml(file.name) +
            "</a></td><td dir=\"ltr\"><code>" + file.sha256 + "</code></td></tr>";
  return html + "</table></body></html>";
}

}  // namespace ludara::server
