#include "core/service/update.h"

#include <algorithm>
#include <optional>

#include "core/app_config.h"
#include "core/platform/files.h"
#include "core/service/http_exchange.h"
#include "core/service/service_reply.h"
#include "core/service/sha256.h"

namespace ludara::service {
namespace {

namespace fs = std::filesystem;

constexpr int kDownloadTimeoutSeconds = 600;
constexpr std::size_t kLongestFileName = 120;
constexpr const char* kChecksumMessage = "بصمة الملف لا تطابق المنشورة — لم يُحفظ. أعد المحاولة.";

bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isAsciiSpace(text.back())) text.remove_suffix(1);
  return text;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool digestMatches(std::string_view digest, std::string_view published) {
  published = trimmed(published);
  return digest.size() == published.size() &&
         std::equal(digest.begin(), digest.end(), published.begin(),
                    [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

// `inner` is `outer` followed by at least one more component.
bool strictlyInside(const fs::path& inner, const fs::path& outer) {
  auto [outerEnd, innerAt] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return outerEnd == outer.end() && innerAt != inner.end();
}

bool hasParentComponent(const fs::path& path) {
  return std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = asciiLower(c);
  return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

// `path` with its percent escapes decoded; nullopt when an escape is malformed.
std::optional<std::string> percentDecoded(std::string_view path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      out += path[i];
      continue;
    }
    if (i + 2 >= path.size()) return std::nullopt;
    const int high = hexValue(path[i + 1]);
    const int low = hexValue(path[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// A path that names one file exactly as written: the client or a server in between would
// resolve dot segments and collapse empty ones, and may read a backslash as a separator, which
// would lead out of the download folder after the prefix was checked. Control characters, such
// as a NUL that cuts a name short on the server, name no published file either.
bool isPlainPath(std::string_view path) {
  if (path.find_first_of("?#") != std::string_view::npos) return false;
  const std::optional<std::string> decoded = percentDecoded(path);
  if (!decoded || decoded->empty() || decoded->front() != '/' ||
      decoded->find('\\') != std::string::npos ||
      std::any_of(decoded->begin(), decoded->end(), isControl)) {
    return false;
  }
  std::string_view rest = std::string_view(*decoded).substr(1);
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

// A regular file of the update folder, named through the folder itself (no ".." detour) and
// still inside it once symbolic links are resolved.
bool isUpdateFile(const fs::path& path) {
  // The system calls stop at a NUL byte, so the checks would look at one file and the file
  // manager would be asked about another name.
  if (path.native().find('\0') != std::string::npos) return false;
  const fs::path folder = updateFolder();
  if (!strictlyInside(path, folder) || hasParentComponent(path)) return false;
  // A folder that someone else made, or made into a link, could show anything on this machine.
  if (!platform::isOwnFolder(folder)) return false;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  const fs::path real = fs::canonical(path, ec);
  if (ec) return false;
  const fs::path realFolder = fs::canonical(folder, ec);
  return !ec && strictlyInside(real, realFolder);
}

}  // namespace

fs::path updateFolder() { return platform::userCacheDir() / config::kBundleId / "updates"; }

bool isAcceptedFileName(std::string_view name) {
  if (name.empty() || name.size() > kLongestFileName || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_';
  });
}

Json downloadUpdate(const std::string& url, const std::string& sha256,
                    const std::string& filename) {
  const ServiceSettings settings = serviceSettings();
  const std::string prefix = std::string(settings.baseUrl) + "/dl/";
  if (!url.starts_with(prefix) || !isPlainPath(std::string_view(url).substr(settings.baseUrl.size())) ||
      !isAcceptedFileName(filename)) {
    return serviceReplyFailure("failed");
  }
  HttpRequest request;
  request.url = url;
  request.timeoutSeconds = kDownloadTimeoutSeconds;
  request.skipErrorBody = true;
  const HttpOutcome got = exchange(request, settings);
  switch (got.stage) {
    case HttpOutcome::Stage::NotPrepared: return serviceReplyFailure("failed");
    case HttpOutcome::Stage::NoResponse: return serviceReplyFailure("offline");
    default: break;
  }
  if (got.status < 200 || got.status > 299) return serviceReplyFailure("failed");
  if (got.stage != HttpOutcome::Stage::Complete) return serviceReplyFailure("offline");
  if (!digestMatches(sha256Hex(got.body), sha256)) {
    return serviceReplyFailure("checksum", kChecksumMessage);
  }
  const fs::path folder = updateFolder();
  if (!platform::ensureOwnFolder(folder) || !platform::replaceFile(folder, filename, got.body)) {
    return serviceReplyFailure("failed");
  }
  return serviceReplySuccess({{"path", (folder / filename).string()}, {"bytes", got.body.size()}});
}

Json revealUpdateFile(const std::string& path, platform::Desktop& desktop) {
  if (!isUpdateFile(path) || !desktop.revealFile(path)) return serviceReplyFailure("failed");
  return serviceReplySuccess(nullptr);
}

Json openDownloadPage(platform::Desktop& desktop) {
  const std::string page = std::string(serviceSettings().baseUrl) + "/download";
  if (!desktop.openAddress(page)) return serviceReplyFailure("failed");
  return serviceReplySuccess(nullptr);
}

}  // namespace ludara::service
