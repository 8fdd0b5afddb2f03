// Rooms: codes, members, presence, the shared start and scores.
#include "tests/server/harness.h"

namespace ludara::server::testing {
namespace {

using RoomTest = OnEachStore;
INSTANTIATE_TEST_SUITE_P(Stores, RoomTest, ::testing::ValuesIn(storeKinds()), storeName);

// Three signed-in students.
struct Trio {
  // Opens the three accounts before signing in, each with its name and "-pass" as the password.
  // These sign-ins already use the service, so a test must set its limits before making a Trio.
  explicit Trio(Harness& h) : h(h) {
    for (const char* name : {"amal", "badr", "chadi"}) h.addAccount(name, std::string(name) + "-pass");
    amal = h.signIn("amal", "amal-pass");
    badr = h.signIn("badr", "badr-pass");
    chadi = h.signIn("chadi", "chadi-pass");
  }
  // For calls that must succeed; refusals go through the client directly. It uses EXPECT and not
  // ASSERT because ASSERT can only return from a function without a result, so after a failure the
  // test continues with whatever body came back.
  Json call(const std::string& path, const Json& body, const std::string& token) {
    const Answer a = h.client().post("/api/rooms/" + path, body, token);
    EXPECT_EQ(a.status, 200) << path << ": " << a.text;
    return a.body;
  }
  // Only a reference, so the harness must be declared before the Trio and outlive it.
  Harness& h;
  std::string amal, badr, chadi;
};

// Keeps the order of the answer, so comparing with a list also checks the order of the members.
// The room must have "members", because reading a const Json does not add a missing key.
std::vector<std::string> usernames(const Json& room) {
  std::vector<std::string> names;
  for (const Json& m : room["members"]) names.push_back(m["username"]);
  return names;
}

TEST_P(RoomTest, ARoomIsOpenedJoinedAndSharedByItsMembers) {
  Harness h(GetParam());
  Trio t(h);
  const Json created =
      t.call("create", {{"kind", "together"}, {"exerciseId", "oud-rast-1"}, {"instrumentId", "oud"}}, t.amal)["room"];
  const std::string code = created["code"];
  EXPECT_EQ(code.size(), 5u);
  // The alphabet leaves out I, O, 0 and 1, which are easily mistaken for one another when a code
  // is read aloud or typed.
  EXPECT_EQ(code.find_first_not_of("ABCDEFGHJKLMNPQRSTUVWXYZ23456789"), std::string::npos);
  EXPECT_EQ(created["host"], "اسم amal");
  EXPECT_EQ(created["kind"], "together");
  EXPECT_EQ(created["exerciseId"], "oud-rast-1");
  EXPECT_EQ(created["youAreHost"], true);
  // Before the first start the field is missing altogether, whereas an absent score or note is
  // present as null.
  EXPECT_FALSE(created.contains("startsAt"));
  // The harness clock begins at this fixed time and moves only by advance(), which is why exact
  // times can be expected here and in the start test.
  EXPECT_EQ(created["serverNow"], "2027-01-15T08:00:00.000Z");
  EXPECT_EQ(usernames(created), std::vector<std::string>{"amal"});

  // Codes are typed by hand: small letters and spaces around them still find the room.
  std::string typed = code;
  for (char& ch : typed) ch = char(std::tolower(ch));
  const Json joined = t.call("join", {{"code", "  " + typed + " "}, {"instrumentId", "violin"}}, t.badr)["room"];
  EXPECT_EQ(joined["code"], code);
  EXPECT_EQ(joined["youAreHost"], false);
  t.call("join", {{"code", code}}, t.chadi);

  t.call("poll", {{"code", code}, {"qIndex", 138}, {"cents", -7}}, t.badr);
  // Null is accepted as "no note" and comes back as null for amal below, while badr's values from
  // the poll before remain.
  const Json seen = t.call("poll", {{"code", code}, {"qIndex", nullptr}, {"cents", nullptr}}, t.amal)["room"];
  EXPECT_EQ(usernames(seen), (std::vector<std::string>{"amal", "badr", "chadi"}));
  // Refers into `seen`, which therefore has to be a variable and not a temporary. The index relies
  // on the order just checked, with the host first.
  const Json& badr = seen["members"][1];
  EXPECT_EQ(badr["nameAr"], "اسم badr");
  EXPECT_EQ(badr["instrumentId"], "violin");
  EXPECT_EQ(badr["qIndex"], 138);
  EXPECT_EQ(badr["cents"], -7);
  EXPECT_TRUE(badr["score"].is_null());
  EXPECT_EQ(seen["members"][2]["instrumentId"], "oud");  // none given
  EXPECT_TRUE(seen["members"][0]["qIndex"].is_null());
}

TEST_P(RoomTest, MembersAreAbsentWhenTheyStopPolling) {
  Harness h(GetParam());
  Trio t(h);
  const std::string code = t.call("create", {{"kind", "free"}, {"exerciseId", "x"}}, t.amal)["room"]["code"];
  t.call("join", {{"code", code}}, t.badr);
  // Amal was last heard from when creating the room, at 0 s. Badr polls at 4 s and again at 5.5 s,
  // so at the final poll only amal has been silent too long.
  h.advance(4'000);
  t.call("poll", {{"code", code}}, t.badr);
  h.advance(1'500);
  const Json room = t.call("poll", {{"code", code}}, t.badr)["room"];
  EXPECT_EQ(room["members"][0]["present"], false);  // last seen 5.5 s ago
  EXPECT_EQ(room["members"][1]["present"], true);

  t.call("leave", {{"code", code}}, t.badr);
  // Leaving takes badr out of the list, while amal's silence only marked him absent: he is still a
  // member and can poll again without joining.
  EXPECT_EQ(usernames(t.call("poll", {{"code", code}}, t.amal)["room"]), std::vector<std::string>{"amal"});
}

TEST_P(RoomTest, TheHostsStartIsOneTimeForEveryMember) {
  Harness h(GetParam());
  Trio t(h);
  const std::string code =
      t.call("create", {{"kind", "challenge"}, {"exerciseId", "oud-rast-1"}}, t.amal)["room"]["code"];
  t.call("join", {{"code", code}}, t.badr);
  t.call("join", {{"code", code}}, t.chadi);
  // Gives the start something to clear. Without this score the null check after it would pass even
  // if old scores were kept.
  t.call("poll", {{"code", code}, {"score", 80}}, t.badr);

  const Json started = t.call("start", {{"code", code}, {"inSeconds", 6}}, t.amal)["room"];
  // The clock has not moved yet, so the start is 08:00:00 plus the six seconds asked for.
  EXPECT_EQ(started["startsAt"], "2027-01-15T08:00:06.000Z");
  EXPECT_TRUE(started["members"][1]["score"].is_null());  // a new round forgets the last scores
  // Moves the clock between the start and the polls. serverNow must follow by 2.25 s while
  // startsAt stays put, so each member can work out the same remaining 3.75 s.
  h.advance(2'250);
  for (const std::string* token : {&t.badr, &t.chadi}) {
    const Json seen = t.call("poll", {{"code", code}}, *token)["room"];
    EXPECT_EQ(seen["startsAt"], "2027-01-15T08:00:06.000Z");
    EXPECT_EQ(seen["serverNow"], "2027-01-15T08:00:02.250Z");
  }

  t.call("poll", {{"code", code}, {"score", 95.5}}, t.chadi);
  // Zero is a real score and must not be read as none; amal, who sent no score, stays null below.
  t.call("poll", {{"code", code}, {"score", 0}}, t.badr);
  const Json scored = t.call("poll", {{"code", code}}, t.amal)["room"];
  EXPECT_TRUE(scored["members"][0]["score"].is_null());
  EXPECT_EQ(scored["members"][1]["score"], 0);
  EXPECT_EQ(scored["members"][2]["score"], 95.5);

  // A second start replaces the first, counted from the present clock: 2.25 s plus 6 s is 8.25 s.
  const Json again = t.call("start", {{"code", code}, {"inSeconds", 6}}, t.amal)["room"];
  EXPECT_EQ(again["startsAt"], "2027-01-15T08:00:08.250Z");
}

TEST_P(RoomTest, RoomCallsThatCannotBeMetAreRefused) {
  Harness h(GetParam());
  Trio t(h);
  const std::string code = t.call("create", {{"kind", "together"}, {"exerciseId", "e"}}, t.amal)["room"]["code"];
  // Opened by amal as well, so his start there is refused for the kind of room and not for who
  // asks.
  const std::string freeCode = t.call("create", {{"kind", "free"}, {"exerciseId", "e"}}, t.amal)["room"]["code"];
  t.call("join", {{"code", code}}, t.badr);
  struct Case {
    const char* name;
    const char* path;
    Json body;
    const std::string* token;
    int status;
    const char* code;
  };
  // The rows run in order against the same two rooms, so none may change them. Where one thing is
  // under test the rest of the call is valid: the member who may not start gives a proper delay,
  // and the score of 101 comes from someone who has joined. A code of one space is trimmed to
  // nothing and gets the answer of an unknown code. The missing delay and the one of an hour are
  // both refused, so the delay has a lower and an upper bound.
  const Case cases[] = {
      {"unknown kind", "create", {{"kind", "duel"}, {"exerciseId", "e"}}, &t.amal, 400, "bad_request"},
      {"kind of another type", "create", {{"kind", 1}}, &t.amal, 400, "bad_request"},
      {"unknown code", "join", {{"code", "ZZZZZ"}}, &t.badr, 404, "no_room"},
      {"empty code", "join", {{"code", " "}}, &t.badr, 404, "no_room"},
      {"poll by a stranger", "poll", {{"code", code}}, &t.chadi, 403, "not_member"},
      {"poll of no room", "poll", {{"code", "ZZZZZ"}}, &t.chadi, 404, "no_room"},
      {"poll that is a list", "poll", Json::array({code}), &t.badr, 400, "bad_request"},
      {"score above 100", "poll", {{"code", code}, {"score", 101}}, &t.badr, 400, "bad_request"},
      {"score as text", "poll", {{"code", code}, {"score", "90"}}, &t.badr, 400, "bad_request"},
      {"note between steps", "poll", {{"code", code}, {"qIndex", 138.5}}, &t.badr, 400, "bad_request"},
      {"start by a member", "start", {{"code", code}, {"inSeconds", 6}}, &t.badr, 403, "not_host"},
      {"start of a free room", "start", {{"code", freeCode}, {"inSeconds", 6}}, &t.amal, 409, "free_room"},
      {"start without delay", "start", {{"code", code}}, &t.amal, 400, "bad_request"},
      {"start far ahead", "start", {{"code", code}, {"inSeconds", 3600}}, &t.amal, 400, "bad_request"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Goes round Trio::call, which would report each of these refusals as a failure.
    const Answer a = h.client().post(std::string("/api/rooms/") + c.path, c.body, *c.token);
    EXPECT_EQ(a.status, c.status) << a.text;
    EXPECT_EQ(a.body.value("code", ""), c.code);
  }
}

TEST_P(RoomTest, AFullRoomTakesNoOneElse) {
  Limits limits;
  // Counts the host, so amal and badr already fill the room.
  limits.roomMembers = 2;
  Harness h(GetParam(), limits);
  Trio t(h);
  const std::string code = t.call("create", {{"kind", "together"}, {"exerciseId", "e"}}, t.amal)["room"]["code"];
  t.call("join", {{"code", code}}, t.badr);
  t.call("join", {{"code", code}}, t.badr);  // joining again is no second seat
  // Badr's repeated join just succeeded in the full room, so membership is looked at before the
  // number of seats. Chadi is new to the room and gets the refusal, sent through the client
  // because it is not a 200.
  const Answer a = h.client().post("/api/rooms/join", {{"code", code}}, t.chadi);
  EXPECT_EQ(a.status, 409);
  EXPECT_EQ(a.body["code"], "room_full");
}

}  // namespace
}  // namespace ludara::server::testing
