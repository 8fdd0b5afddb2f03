#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "service/api.h"

namespace ludara::server {
namespace {

// Letters and digits that cannot be misread for one another when a code is said aloud.
constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr int kCodeLength = 5;
constexpr std::size_t kMaxId = 128;  // exercise and instrument ids are short names
const char* const kNoRoom = "لا توجد غرفة بهذا الرمز.";

std::string newCode() {
  unsigned char bytes[kCodeLength];
  if (RAND_bytes(bytes, kCodeLength) != 1) throw std::runtime_error("random generator failed");
  std::string code;
  for (unsigned char b : bytes) code.push_back(kCodeAlphabet[b % kCodeAlphabet.size()]);
  return code;
}

std::string normalisedCode(const Json& body) {
  std::string code = textField(body, "code", 64);
  code.erase(0, code.find_first_not_of(" \t\r\n"));
  code.erase(code.find_last_not_of(" \t\r\n") + 1);
  std::transform(code.begin(), code.end(), code.begin(),
                 [](unsigned char ch) { return char(std::toupper(ch)); });
  if (code.empty() || code.size() > 16) throw ApiError(404, "no_room", kNoRoom);
  return code;
}

std::string instrumentOf(const Json& body) {
  if (!body.contains("instrumentId") || body["instrumentId"].is_null()) return "oud";
  std::string id = textField(body, "instrumentId", kMaxId);
  if (id.empty()) throw ApiError(400, "bad_request");
  return id;
}

Json optionalJson(const auto& value) { return value ? Json(*value) : Json(nullptr); }

// Built in place, key by key: every member of every room answers twice a second, and a JSON
// initializer list copies each value it holds once more.
Json roomJson(Room&& room, const std::string& callerId, Millis now, int presenceSeconds) {
  Json json = Json::object();
  Json& members = json["members"] = Json::array();
  members.get_ref<Json::array_t&>().reserve(room.members.size());
  for (Member& m : room.members) {
    Json& member = members.emplace_back(Json::object());
    member["username"] = std::move(m.username);
    member["nameAr"] = std::move(m.nameAr);
    member["instrumentId"] = std::move(m.instrumentId);
    member["qIndex"] = optionalJson(m.qIndex);
    member["cents"] = optionalJson(m.cents);
    member["score"] = optionalJson(m.score);
    member["present"] = m.seenAt > now - Millis(presenceSeconds) * 1000;
  }
  json["code"] = std::move(room.code);
  json["host"] = std::move(room.hostName);
  json["kind"] = std::move(room.kind);
  json["youAreHost"] = room.hostId == callerId;
  if (room.exerciseId) json["exerciseId"] = std::move(*room.exerciseId);
  if (room.startsAt) json["startsAt"] = isoTime(*room.startsAt);
  json["serverNow"] = isoTime(now);
  return json;
}

struct RoomRoutes {
  Context& c;

  Json answer(const std::string& code, const Caller& me) {
    auto room = c.store.room(code);
    if (!room) throw ApiError(404, "no_room", kNoRoom);
    Json answer = Json::object();
    answer["room"] = roomJson(std::move(*room), me.account.id, c.now(), c.config.limits.presenceSeconds);
    return answer;
  }

  Json create(const httplib::Request& req) {
    const Caller me = c.authenticate(req);
    const Json body = objectBody(req);
    const std::string kind = textField(body, "kind");
    if (kind != "together" && kind != "challenge" && kind != "free") throw ApiError(400, "bad_request");
    std::optional<std::string> exercise;
    if (body.contains("exerciseId") && !body["exerciseId"].is_null())
      exercise = textField(body, "exerciseId", kMaxId);
    const std::string instrument = instrumentOf(body);
    // A few tries are plenty: 32^5 codes leave a collision rare even with many rooms open.
    for (int attempt = 0; attempt < 8; ++attempt) {
      Room room{newCode(), me.account.id, "", kind, exercise, std::nullopt, {}};
      switch (c.store.createRoom(room, instrument, c.now(), c.config.limits.roomsPerAccount)) {
        case CreateOutcome::Created: return answer(room.code, me);
        case CreateOutcome::TooMany:
          throw ApiError(429, "throttled", "لديك غرف مفتوحة كثيرة. اخرج من غرفة قديمة ثم افتح غيرها.");
        case CreateOutcome::CodeTaken: break;
      }
    }
    throw ApiError(503, "busy");
  }

  Json join(const httplib::Request& req) {
    const Caller me = c.authenticate(req);
    const Json body = objectBody(req);
    const std::string code = normalisedCode(body);
    // A code that is right lists every member: past its guesses an account is refused before
    // the code is even looked up.
    c.requireBelow("room-misses", me.account.id, 3600, c.config.limits.roomMissesPerHour);
    switch (c.store.joinRoom(code, me.account.id, instrumentOf(body), c.now(),
                             c.config.limits.roomMembers)) {
      case JoinOutcome::NoRoom: missed(me, ApiError(404, "no_room", kNoRoom));
      case JoinOutcome::Full: throw ApiError(409, "room_full", "الغرفة ممتلئة.");
      case JoinOutcome::Joined: break;
    }
    return answer(code, me);
  }

  // Each member of a room calls this twice a second: the address's and the account's limits,
  // the credential, the member's reading and the room read back are one transaction. A refusal
  // is an answer too: what it counted stays counted.
  Json poll(const httplib::Request& req) {
    const Json body = objectBody(req);
    const std::string code = normalisedCode(body);
    const Reading heard = reading(body);
    Json room;
    std::optional<ApiError> refusal;
    c.store.atomically([&] {
      try {
        c.limit("address", c.clientAddress(req), 60, c.config.limits.perAddressPerMinute);
        const Caller me = c.authenticate(req);
        if (!c.store.poll(code, me.account.id, heard, c.now())) notMember(me, code);
        room = answer(code, me);
      } catch (const ApiError& error) {
        refusal = error;
      }
    });
    if (refusal) throw *refusal;
    return room;
  }

  static Reading reading(const Json& body) {
    Reading r;
    if (body.contains("score") && !body["score"].is_null()) {
      r.isScore = true;
      r.score = numberField(body, "score");
      if (*r.score < 0 || *r.score > 100) throw ApiError(400, "bad_request");
      return r;
    }
    const auto q = numberField(body, "qIndex");
    if (q && (*q != std::floor(*q) || std::abs(*q) > 10000)) throw ApiError(400, "bad_request");
    if (q) r.qIndex = std::int64_t(*q);
    r.cents = numberField(body, "cents");
    if (r.cents && std::abs(*r.cents) > 1200) throw ApiError(400, "bad_request");
    return r;
  }

  // Every code tried that leads nowhere counts against the account; past its limit the answer
  // no longer tells whether the room exists.
  [[noreturn]] void missed(const Caller& me, ApiError refusal) {
    c.limit("room-misses", me.account.id, 3600, c.config.limits.roomMissesPerHour);
    throw refusal;
  }

  [[noreturn]] void notMember(const Caller& me, const std::string& code) {
    if (!c.store.room(code)) missed(me, ApiError(404, "no_room", kNoRoom));
    missed(me, ApiError(403, "not_member", "لست في هذه الغرفة."));
  }

  Json start(const httplib::Request& req) {
    const Caller me = c.authenticate(req);
    const Json body = objectBody(req);
    const std::string code = normalisedCode(body);
    const auto room = c.store.room(code);
    if (!room) missed(me, ApiError(404, "no_room", kNoRoom));
    if (room->hostId != me.account.id) missed(me, ApiError(403, "not_host", "صاحب الغرفة وحده يبدأ العدّ."));
    if (room->kind == "free") throw ApiError(409, "free_room");
    const auto seconds = numberField(body, "inSeconds");
    if (!seconds || *seconds < 0 || *seconds > c.config.limits.maxStartSeconds)
      throw ApiError(400, "bad_request");
    // One clock decides for everyone: the members' computers only count down to this time.
    c.store.startRoom(code, c.now() + Millis(std::llround(*seconds * 1000)));
    return answer(code, me);
  }

  Json leave(const httplib::Request& req) {
    const Caller me = c.authenticate(req);
    c.store.leaveRoom(normalisedCode(objectBody(req)), me.account.id);
    return Json::object();
  }
};

}  // namespace

void addRoomRoutes(httplib::Server& s, Context& c) {
  auto routes = std::make_shared<RoomRoutes>(RoomRoutes{c});
  addJsonRoute(s, "POST", "/api/rooms/create", [routes](auto& req) { return routes->create(req); });
  addJsonRoute(s, "POST", "/api/rooms/join", [routes](auto& req) { return routes->join(req); });
  addJsonRoute(s, "POST", kPollPath, [routes](auto& req) { return routes->poll(req); });
  addJsonRoute(s, "POST", "/api/rooms/start", [routes](auto& req) { return routes->start(req); });
  addJsonRoute(s, "POST", "/api/rooms/leave", [routes](auto& req) { return routes->leave(req); });
}

}  // namespace ludara::server
