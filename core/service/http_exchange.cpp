#include "core/service/http_exchange.h"

#include <cctype>
#include <memory>
#include <optional>
#include <string_view>

#include "core/service/curl_library.h"

namespace ludara::service {
namespace {

using Outcome = HttpOutcome;
using Stage = HttpOutcome::Stage;

struct EasyDeleter {
  void operator()(CURL* curl) const { curlLibrary()->easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curlLibrary()->slist_free_all(list); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curlLibrary()->url_cleanup(url); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// State shared with libcurl's callbacks during one transfer.
struct Transfer {
  CURL* curl = nullptr;
  bool skipErrorBody = false;
  bool headersDone = false;
  std::string body;
  std::optional<long> retryAfterSeconds;
};

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// "Retry-After: 540" as 540; a date, or anything else, as nothing. Nine digits at most: a wait
// of more than thirty years is not a wait.
std::optional<long> retryAfter(std::string_view line) {
  constexpr std::string_view kName = "retry-after:";
  if (!startsWithNoCase(line, kName)) return std::nullopt;
  std::string_view value = line.substr(kName.size());
  const auto first = value.find_first_not_of(" \t");
  const auto last = value.find_last_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  value = value.substr(first, last - first + 1);
  if (value.empty() || value.size() > 9) return std::nullopt;
  long seconds = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
  }
  return seconds;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  // Each response's headers start afresh: an interim 1xx response's say nothing of the last one.
  if (startsWithNoCase(line, "http/")) t.retryAfterSeconds.reset();
  if (const auto seconds = retryAfter(line)) t.retryAfterSeconds = seconds;
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curlLibrary()->easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    // Interim 1xx responses are followed by the real one.
    if (status >= 200) {
      t.headersDone = true;
      if (t.skipErrorBody && status > 299) return 0;  // ends the transfer
    }
  }
  return length;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  try {
    t.body.append(data, length);
  } catch (const std::bad_alloc&) {
    return 0;  // ends the transfer as a failed read
  }
  return length;
}

bool validUrl(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curlLibrary()->url());
  return parsed &&
         curlLibrary()->url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
}

// A credential is sent exactly as received, but one holding a line break would add headers of
// its own choosing, and one holding a NUL byte cannot be sent whole.
bool sendableCredential(const std::string& credential) {
  return credential.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

bool appendLine(List& list, const std::string& header) {
  curl_slist* grown = curlLibrary()->slist_append(list.get(), header.c_str());
  if (grown == nullptr) return false;
  list.release();
  list.reset(grown);
  return true;
}

class Options {
 public:
  explicit Options(CURL* curl) : m_curl(curl) {}
  template <typename T>
  Options& set(CURLoption option, T value) {
    m_ok = m_ok && curlLibrary()->easy_setopt(m_curl, option, value) == CURLE_OK;
    return *this;
  }
  bool ok() const { return m_ok; }

 private:
  CURL* m_curl;
  bool m_ok = true;
};

bool configure(CURL* curl, const HttpRequest& request, const ServiceSettings& settings,
               Transfer& transfer, List& headers, List& connectTo) {
  if (request.credential &&
      (!sendableCredential(*request.credential) ||
       !appendLine(headers, "Authorization: Bearer " + *request.credential))) {
    return false;
  }
  if (request.jsonBody && !appendLine(headers, "Content-Type: application/json")) return false;
  // libcurl would otherwise hold back large bodies waiting for a "100 Continue".
  if (!appendLine(headers, "Expect:")) return false;

  curl_blob roots{const_cast<char*>(settings.rootCertificates.data()),
                  settings.rootCertificates.size(), CURL_BLOB_NOCOPY};
  Options o(curl);
  o.set(CURLOPT_URL, request.url.c_str())
      .set(CURLOPT_PROTOCOLS_STR, "https")
      .set(CURLOPT_FOLLOWLOCATION, 0L)
      .set(CURLOPT_NOSIGNAL, 1L)
      .set(CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutSeconds *
                                                 settings.timeoutSecond.count()))
      // Only the roots built into the executable: no system store, no file, no folder.
      .set(CURLOPT_CAINFO, static_cast<char*>(nullptr))
      .set(CURLOPT_CAPATH, static_cast<char*>(nullptr))
      .set(CURLOPT_CAINFO_BLOB, &roots)
      .set(CURLOPT_SSL_VERIFYPEER, 1L)
      .set(CURLOPT_SSL_VERIFYHOST, 2L)
      .set(CURLOPT_USERAGENT, "Ludara/" LUDARA_VERSION)
      .set(CURLOPT_HTTPHEADER, headers.get())
      // A proxy's own answer is not the service's response.
      .set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L)
      .set(CURLOPT_HEADERFUNCTION, onHeader)
      .set(CURLOPT_HEADERDATA, &transfer)
      .set(CURLOPT_WRITEFUNCTION, onBody)
      .set(CURLOPT_WRITEDATA, &transfer);
  if (request.method == Method::Post) {
    const std::string& body = request.jsonBody ? *request.jsonBody : std::string();
    o.set(CURLOPT_POST, 1L)
        .set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()))
        .set(CURLOPT_COPYPOSTFIELDS, body.c_str());
  } else {
    o.set(CURLOPT_HTTPGET, 1L);
  }
  if (!settings.connectTo.empty()) {
    if (!appendLine(connectTo, settings.connectTo)) return false;
    o.set(CURLOPT_CONNECT_TO, connectTo.get()).set(CURLOPT_PROXY, "");
  }
  return o.ok();
}

}  // namespace

HttpOutcome exchange(const HttpRequest& request, const ServiceSettings& settings) {
  const CurlLibrary* library = curlLibrary();
  if (!library || !validUrl(request.url)) return {};
  Easy curl(library->easy_init());
  if (!curl) return {};
  Transfer transfer;
  transfer.curl = curl.get();
  transfer.skipErrorBody = request.skipErrorBody;
  List headers;
  List connectTo;
  if (!configure(curl.get(), request, settings, transfer, headers, connectTo)) return {};

  const CURLcode result = library->easy_perform(curl.get());
  long status = 0;
  library->easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  const auto wait = transfer.retryAfterSeconds;
  if (result == CURLE_OK) return {Stage::Complete, status, std::move(transfer.body), wait};
  if (!transfer.headersDone) return {Stage::NoResponse, 0, {}, std::nullopt};
  return {Stage::BodyBroken, status, std::move(transfer.body), wait};
}

}  // namespace ludara::service
