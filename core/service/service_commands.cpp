/*
 * Turns commands from the page into service requests and local desktop actions. An asynchronous
 * handler reads its arguments first and returns a task that holds its own copies, so the task
 * never touches Args. Most of these tasks come from call and end in serviceRequest, while
 * `download_update` builds its own around downloadUpdate. The commands registered with add do
 * their work inside the handler, through the desktop they were given.
 */
#include "core/service/service_commands.h"

#include <cmath>

#include "core/service/service_request.h"
#include "core/service/update.h"

namespace ludara::service {
namespace {

// Limits in seconds for a whole exchange, including the time spent sending the body.
constexpr int kOrdinarySeconds = 20;
// The service looks at an image or at measurements before it answers.
constexpr int kAssistSeconds = 40;

Dispatcher::Task call(Method method, std::string path, std::optional<std::string> token,
                      std::optional<Json> body, int timeoutSeconds) {
  // Nothing is sent here: the request goes out when the returned task runs. Capturing by value is
  // needed because the parameters are gone by then.
  return [=] { return serviceRequest(method, path, token, body, timeoutSeconds); };
}

// JSON has no NaN or infinity, so such a measurement is sent as null, while 0.5 stays 0.5.
Json number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

void addAccountCommands(Dispatcher& d) {
  d.addAsync("account_login", [](const Args& a) {
    Json body = {{"username", a.text("username")}, {"password", a.text("password")}};
    // There is no token before signing in; nullopt leaves out the Authorization header.
    return call(Method::Post, "/api/auth/login", std::nullopt, std::move(body), kOrdinarySeconds);
  });
  d.addAsync("account_request", [](const Args& a) {
    Json body = {{"username", a.text("username")},
                 {"nameAr", a.text("nameAr")},
                 {"contact", a.text("contact")},
                 {"note", a.text("note")}};
    return call(Method::Post, "/api/auth/request", std::nullopt, std::move(body),
                kOrdinarySeconds);
  });
}

void addFriendAndRoomCommands(Dispatcher& d) {
  d.addAsync("friends_list", [](const Args& a) {
    return call(Method::Get, "/api/friends", a.text("token"), std::nullopt, kOrdinarySeconds);
  });
  // Commands whose body the UI layer has composed already.
  struct Forwarded {
    const char* name;
    const char* path;
  };
  static constexpr Forwarded kForwarded[] = {
      {"friends_request", "/api/friends/request"}, {"friends_respond", "/api/friends/respond"},
      {"room_create", "/api/rooms/create"},        {"room_join", "/api/rooms/join"},
      {"room_poll", "/api/rooms/poll"},            {"room_start", "/api/rooms/start"},
      {"room_leave", "/api/rooms/leave"},
  };
  for (const Forwarded& f : kForwarded) {
    // The handler keeps its own copy of the path for use after the loop: `room_join`, for one,
    // posts its `body` argument to /api/rooms/join with the caller's token.
    d.addAsync(f.name, [path = std::string(f.path)](const Args& a) {
      std::string token = a.text("token");
      return call(Method::Post, path, std::move(token), a.json("body"), kOrdinarySeconds);
    });
  }
}

void addAssistAndTelemetryCommands(Dispatcher& d) {
  d.addAsync("assist_setup", [](const Args& a) {
    std::string token = a.text("token");
    Json body = {{"instrument", a.text("instrument")}, {"failing", a.text("failing")}};
    const Quality q = a.quality("quality");
    // Each value passes through number on its own, so one that is not finite becomes null without
    // losing the other three.
    body["quality"] = {{"luminance", number(q.luminance)},
                       {"handScale", number(q.handScale)},
                       {"detectionRate", number(q.detectionRate)},
                       {"fps", number(q.fps)}};
    body["frameBase64"] = a.text("frameBase64");
    return call(Method::Post, "/api/assist", std::move(token), std::move(body), kAssistSeconds);
  });
  d.addAsync("assist_mic", [](const Args& a) {
    std::string token = a.text("token");
    Json body = {{"source", a.text("source")}, {"failing", a.text("failing")}};
    const MicQuality q = a.micQuality("quality");
    body["quality"] = {{"snrDb", number(q.snrDb)},
                       {"dropoutRate", number(q.dropoutRate)},
                       {"medianConf", number(q.medianConf)},
                       {"silentShare", number(q.silentShare)}};
    return call(Method::Post, "/api/assist/mic", std::move(token), std::move(body),
                kAssistSeconds);
  });
  d.addAsync("telemetry_send", [](const Args& a) {
    std::string token = a.text("token");
    return call(Method::Post, "/api/telemetry", std::move(token), a.json("payload"),
                kOrdinarySeconds);
  });
}

// The local handlers keep a reference to desktop, so it must live as long as they can be called.
void addUpdateCommands(Dispatcher& d, platform::Desktop& desktop) {
  d.addAsync("version_check", [](const Args&) {
    return call(Method::Get, "/api/version", std::nullopt, std::nullopt, kOrdinarySeconds);
  });
  // The return type is spelled out because the inner lambda has a type of its own; the other
  // handlers get a Task from call.
  d.addAsync("download_update", [](const Args& a) -> Dispatcher::Task {
    std::string url = a.text("url");
    std::string sha256 = a.text("sha256");
    std::string filename = a.text("filename");
    return [=] { return downloadUpdate(url, sha256, filename); };
  });
  d.add("reveal_file", [&desktop](const Args& a) { return revealUpdateFile(a.text("path"), desktop); });
  d.add("open_download_page", [&desktop](const Args&) { return openDownloadPage(desktop); });
}

}  // namespace

void registerServiceCommands(Dispatcher& dispatcher, platform::Desktop& desktop) {
  addAccountCommands(dispatcher);
  addFriendAndRoomCommands(dispatcher);
  addAssistAndTelemetryCommands(dispatcher);
  addUpdateCommands(dispatcher, desktop);
}

void registerServiceCommands(Dispatcher& dispatcher) {
  registerServiceCommands(dispatcher, platform::systemDesktop());
}

}  // namespace ludara::service
