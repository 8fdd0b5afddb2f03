#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "service/api.h"
#include "service/assist.h"
#include "service/secrets.h"

namespace ludara::server {
namespace {

constexpr int kDay = 86'400;

const Json& objectField(const Json& body, std::string_view key) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_object()) throw ApiError(400, "bad_request");
  return *it;
}

void requireGrant(bool granted) {
  if (!granted) throw ApiError(403, "not_granted");
}

// Every well-formed question counts, whatever the answer.
void countAssist(Context& c, const Caller& me) {
  const Limits& l = c.config.limits;
  c.limit("assist", me.account.id, kDay, l.assistPerAccountPerDay, "quota_user");
  c.limit("assist", "", kDay, l.assistPerDay, "quota_global");
}

// What both assist questions share: a caller holding the grant, and a body with two texts and
// a `quality` object.
struct Question {
  Caller me;
  Json body;
};

Question readQuestion(Context& c, const httplib::Request& req, std::string_view subjectKey) {
  Caller me = c.authenticate(req);
  requireGrant(me.grants.assist);
  Json body = objectBody(req);
  textField(body, subjectKey);
  textField(body, "failing");
  objectField(body, "quality");
  return {std::move(me), std::move(body)};
}

Json assistSetup(Context& c, const httplib::Request& req) {
  const Question ask = readQuestion(c, req, "instrument");
  const Json& q = ask.body["quality"];
  const FramingNumbers numbers{numberField(q, "luminance"), numberField(q, "handScale"),
                               numberField(q, "detectionRate"), numberField(q, "fps")};
  // The frame is decoded only to be checked, and dropped with the request: it is never stored
  // and never written to the log.
  const auto frame = decodeBase64(textField(ask.body, "frameBase64", c.config.limits.maxBodyBytes));
  if (!frame || frame->size() > c.config.limits.maxFrameBytes || !looksLikeJpeg(*frame))
    throw ApiError(400, "bad_frame");
  countAssist(c, ask.me);
  return {{"diagnosis", diagnosisJson(diagnoseFraming(numbers))}};
}

Json assistMic(Context& c, const httplib::Request& req) {
  const Question ask = readQuestion(c, req, "source");
  const Json& q = ask.body["quality"];
  const MicNumbers numbers{numberField(q, "snrDb"), numberField(q, "dropoutRate"),
                           numberField(q, "medianConf"), numberField(q, "silentShare")};
  countAssist(c, ask.me);
  return {{"diagnosis", diagnosisJson(diagnoseMicrophone(numbers))}};
}

Json telemetry(Context& c, const httplib::Request& req) {
  const Caller me = c.authenticate(req);
  requireGrant(me.grants.telemetry);
  if (req.body.size() > c.config.limits.maxTelemetryBytes) throw ApiError(413, "too_large");
  jsonBody(req);  // any JSON value is taken; the bytes are kept exactly as they came
  c.limit("telemetry", me.account.id, kDay, c.config.limits.telemetryPerAccountPerDay,
          "quota_user");
  c.store.addTelemetry(randomHex(12), me.account.id, c.now(), req.body);
  return {{"stored", true}};
}

// An open release file, closed when the last read of the reply is done.
struct OpenFile {
  explicit OpenFile(int fd) : fd(fd) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() { ::close(fd); }
  int fd;
};

void serveFile(Context& c, const httplib::Request& req, httplib::Response& res) {
  const auto path = c.releases.file(req.matches[1]);
  // O_NOFOLLOW: a link put in place of the file since it was described is not followed either.
  const int fd = path ? ::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) ::close(fd);
    return replyError(res, ApiError(404, "not_found"));
  }
  auto file = std::make_shared<OpenFile>(fd);
  res.set_content_provider(std::size_t(info.st_size), "application/octet-stream",
                           [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             std::vector<char> chunk(std::min<std::size_t>(length, 64 * 1024));
                             const ssize_t got = ::pread(file->fd, chunk.data(), chunk.size(), off_t(offset));
                             if (got <= 0) return false;
                             sink.write(chunk.data(), std::size_t(got));
                             return true;
                           });
}

}  // namespace

void addMaterialRoutes(httplib::Server& s, Context& c) {
  addJsonRoute(s, "POST", "/api/assist", [&c](auto& req) { return assistSetup(c, req); });
  addJsonRoute(s, "POST", "/api/assist/mic", [&c](auto& req) { return assistMic(c, req); });
  addJsonRoute(s, "POST", "/api/telemetry", [&c](auto& req) { return telemetry(c, req); });
  addJsonRoute(s, "GET", "/api/version", [&c](auto&) {
    const auto release = c.releases.current();
    if (!release) throw ApiError(404, "no_release");
    return releaseJson(*release, c.config.publicUrl);
  });
  s.Get(R"(/dl/([A-Za-z0-9_][A-Za-z0-9._-]{0,119}))",
        [&c](const httplib::Request& req, httplib::Response& res) { serveFile(c, req, res); });
  s.Get("/download", [&c](const httplib::Request&, httplib::Response& res) {
    res.set_content(downloadPage(c.releases.current(), c.config.publicUrl),
                    "text/html; charset=utf-8");
  });
}

}  // namespace ludara::server
