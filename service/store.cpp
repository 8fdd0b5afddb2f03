/*
 * Turns calls about accounts, sign-in tokens, friends, practice rooms and counters into
 * parameterised SQL on one database, and turns the text rows that come back into structs.
 * Constructing a store brings the schema up to date before anything else can use it. Writes go
 * through `run` or `within` and reads through `look` or `reading`; both pairs first check whether
 * this thread already has a transaction open for the same store and join it if so. Methods that
 * need several statements to agree put them in one unit of work, so an exception from any of them
 * undoes the whole unit.
 */
#include "service/store.h"

#include <algorithm>

#include "service/schema.h"

namespace ludara::server {
namespace {

using Params = SqlParams;

// Makes an owned copy, so the parameter list stays valid by itself while the statement runs; the
// SQLite session binds strings without copying them again.
SqlValue text(std::string_view s) { return std::string(s); }

// An absent value becomes `monostate`, which the session binds as SQL NULL. Zero stays a real
// value: a score of 0 is stored as 0, not as NULL.
template <class T>
SqlValue maybe(const std::optional<T>& v) {
  if (!v) return std::monostate{};
  return SqlValue(*v);
}

// The stored version is the number of schema steps already applied, so it is also the index of the
// next one. With version 3 and five steps, steps[3] and steps[4] run and 5 is stored. The
// exclusive transaction covers the check as well as the steps, so a second process starting at the
// same time finds the work done, and a failing step leaves the old version in place. Steps may
// therefore only be appended: reordering or removing one would shift what existing databases skip.
void migrate(Database& db) {
  db.exclusive([](SqlSession& s) {
    s.query("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
    SqlRows rows = s.query("SELECT version FROM schema_version");
    if (rows.empty()) s.query("INSERT INTO schema_version (version) VALUES (0)");
    // `rows` was read before the insert, so on a new database it is still empty and the count
    // starts from 0.
    const std::int64_t done = rows.empty() ? 0 : integerAt(rows[0], 0);
    const auto steps = schemaSteps();
    // Running on would write the lower step count over the higher version, and a later start of
    // the newer service would then repeat steps already applied.
    if (done > std::int64_t(steps.size()))
      throw DatabaseError("the database was made by a newer version of the service");
    for (std::size_t i = std::size_t(done); i < steps.size(); ++i) s.query(steps[i]);
    s.query("UPDATE schema_version SET version = $1", {std::int64_t(steps.size())});
  });
}

// The order is a contract with `readAccount`, which reads by position. The queries that join
// `accounts` spell out the same seven columns with a prefix, so a change here has to be made in
// those too.
constexpr std::string_view kAccountColumns =
    "id, username, name_ar, contact, password_hash, expires_at, suspended";

Account readAccount(const SqlRow& r) {
  return {textAt(r, 0), textAt(r, 1), textAt(r, 2), textAt(r, 3), textAt(r, 4),
          optionalIntegerAt(r, 5), integerAt(r, 6) != 0};
}

std::vector<Account> readAccounts(const SqlRows& rows) {
  std::vector<Account> out;
  for (const SqlRow& r : rows) out.push_back(readAccount(r));
  return out;
}

AccountRequest readRequest(const SqlRow& r) {
  return {textAt(r, 0), textAt(r, 1), textAt(r, 2), textAt(r, 3), textAt(r, 4), integerAt(r, 5),
          textAt(r, 6)};
}

// Looking in one direction is enough, because `befriend` writes a row for each side.
bool areFriends(SqlSession& s, std::string_view a, std::string_view b) {
  return !s.query("SELECT 1 FROM friendships WHERE account_id = $1 AND friend_id = $2",
                  {text(a), text(b)})
              .empty();
}

// Runs once for (a, b) and once for (b, a), leaving two friendship rows and no request in either
// direction. A row that already exists keeps its first `created_at`, which is what the friends
// list is ordered by. It needs the caller's transaction, otherwise one side could be stored
// without the other.
void befriend(SqlSession& s, std::string_view a, std::string_view b, Millis now) {
  for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
    s.query("INSERT INTO friendships (account_id, friend_id, created_at) VALUES ($1, $2, $3) "
            "ON CONFLICT DO NOTHING",
            {text(x), text(y), now});
    s.query("DELETE FROM friend_requests WHERE from_id = $1 AND to_id = $2", {text(x), text(y)});
  }
}

}  // namespace

// `m_db` is set before the body runs, so `migrate` can use it. If the migration throws, no store
// comes into being.
Store::Store(std::unique_ptr<Database> database) : m_db(std::move(database)) { migrate(*m_db); }

namespace {

// The transaction `atomically` holds open on this thread, and the store it belongs to.
thread_local const Store* t_store = nullptr;
// Meaningful only while `t_store` is set; it is not cleared afterwards, so test `t_store` before
// using it.
thread_local SqlSession* t_session = nullptr;

}  // namespace

// The work gets no session because the methods it calls find it through `t_session`. Those calls
// must stay on this thread: the variables are per thread, so a call from another one would start a
// transaction of its own. Nested calls on the same store join the outermost transaction.
void Store::atomically(const std::function<void()>& work) {
  within([&](SqlSession&) { work(); });
}

void Store::within(const std::function<void(SqlSession&)>& work) {
  // A joined call has no savepoint of its own. If it throws and the outer work catches the
  // exception and returns normally, the statements it had already run are committed with the rest.
  if (t_store == this) return work(*t_session);
  m_db->transaction([&](SqlSession& s) {
    t_store = this;
    t_session = &s;
    try {
      work(s);
    } catch (...) {
      // Without this the next call on this thread would take the rolled-back transaction for an
      // open one and run its statements outside any.
      t_store = nullptr;
      throw;
    }
    // Cleared before the database commits, since nothing may join once the work has returned.
    t_store = nullptr;
  });
}

// Inside `atomically` a read joins the open write transaction and so sees its uncommitted changes.
// Otherwise it opens a read transaction without recording it in `t_store`, so the work must use
// the session it is given and not call the store's methods: with SQLite such a call would wait for
// a lock its own thread holds.
void Store::reading(const std::function<void(SqlSession&)>& work) {
  if (t_store == this) return work(*t_session);
  m_db->read(work);
}

namespace {

// One statement and its answer, reached through a single reference: a work item that small is
// kept inside its std::function, where three references would be allocated on every query.
struct Statement {
  // The text and the parameters belong to the caller and are only referred to here; they last
  // until `run` or `look` returns.
  std::string_view sql;
  const SqlParams& params;
  SqlRows rows;
};

}  // namespace

SqlRows Store::run(std::string_view sql, const SqlParams& params) {
  Statement statement{sql, params, {}};
  within([&statement](SqlSession& s) { statement.rows = s.query(statement.sql, statement.params); });
  // A member of a local object is not moved out on return by itself; without the explicit move all
  // the rows would be copied.
  return std::move(statement.rows);
}

SqlRows Store::look(std::string_view sql, const SqlParams& params) {
  Statement statement{sql, params, {}};
  reading([&statement](SqlSession& s) { statement.rows = s.query(statement.sql, statement.params); });
  return std::move(statement.rows);
}

// On a conflict with any unique key the insert does nothing and RETURNING gives no row, so an
// empty answer means refused. The database decides this in one statement, which leaves no gap
// between checking a name and taking it.
bool Store::addAccount(const Account& a, Millis now) {
  SqlRows inserted =
      run("INSERT INTO accounts (id, username, name_ar, contact, password_hash, expires_at, "
          "suspended, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) "
          "ON CONFLICT DO NOTHING RETURNING id",
          {a.id, a.username, a.nameAr, a.contact, a.passwordHash, maybe(a.expiresAt),
           std::int64_t(a.suspended), now});
  return !inserted.empty();
}

std::optional<Account> Store::accountByName(std::string_view username) {
  SqlRows rows = look("SELECT " + std::string(kAccountColumns) + " FROM accounts WHERE username = $1",
                     {text(username)});
  if (rows.empty()) return std::nullopt;
  return readAccount(rows[0]);
}

std::optional<Account> Store::accountById(std::string_view id) {
  // Every signed-in call asks this.
  static const std::string sql = "SELECT " + std::string(kAccountColumns) + " FROM accounts WHERE id = $1";
  SqlRows rows = look(sql, {text(id)});
  if (rows.empty()) return std::nullopt;
  return readAccount(rows[0]);
}

std::vector<Account> Store::accounts() {
  return readAccounts(
      look("SELECT " + std::string(kAccountColumns) + " FROM accounts ORDER BY username"));
}

// Both updates share a transaction, so the new password never takes effect while sign-ins made
// with the old one stay valid. The count comes from the rows RETURNING gives: of three tokens with
// one revoked earlier, the answer is 2. An unknown id changes nothing and answers 0.
int Store::setPasswordHash(std::string_view id, std::string_view hash) {
  int revoked = 0;
  within([&](SqlSession& s) {
    s.query("UPDATE accounts SET password_hash = $2 WHERE id = $1", {text(id), text(hash)});
    revoked = int(s.query("UPDATE tokens SET revoked = 1 WHERE account_id = $1 AND revoked = 0 "
                          "RETURNING digest",
                          {text(id)})
                      .size());
  });
  return revoked;
}

void Store::setExpiry(std::string_view id, std::optional<Millis> expiresAt) {
  run("UPDATE accounts SET expires_at = $2 WHERE id = $1", {text(id), maybe(expiresAt)});
}

void Store::setSuspended(std::string_view id, bool suspended) {
  run("UPDATE accounts SET suspended = $2 WHERE id = $1", {text(id), std::int64_t(suspended)});
}

// Granting again replaces the end date instead of adding a second row, so this both extends and
// shortens a grant. No `until` stores NULL, a grant without end.
void Store::setGrant(std::string_view id, std::string_view grant, std::optional<Millis> until) {
  run("INSERT INTO grants (account_id, name, until_at) VALUES ($1, $2, $3) "
      "ON CONFLICT (account_id, name) DO UPDATE SET until_at = excluded.until_at",
      {text(id), text(grant), maybe(until)});
}

void Store::removeGrant(std::string_view id, std::string_view grant) {
  run("DELETE FROM grants WHERE account_id = $1 AND name = $2", {text(id), text(grant)});
}

std::vector<GrantRecord> Store::grants(std::string_view id) {
  std::vector<GrantRecord> out;
  for (const SqlRow& r :
       look("SELECT name, until_at FROM grants WHERE account_id = $1 ORDER BY name", {text(id)}))
    out.push_back({textAt(r, 0), optionalIntegerAt(r, 1)});
  return out;
}

// The end is exclusive: a grant until 1000 counts at 999 and no longer at 1000. Ended grants stay
// in the table and are only skipped here, and names other than the two tested have no effect.
Grants Store::grantsInForce(std::string_view id, Millis now) {
  Grants g;
  for (const GrantRecord& r : grants(id)) {
    if (r.until && *r.until <= now) continue;
    if (r.name == "assist") g.assist = true;
    if (r.name == "telemetry") g.telemetry = true;
  }
  return g;
}

void Store::addAccountRequest(const AccountRequest& r) {
  run("INSERT INTO account_requests (id, username, name_ar, contact, note, created_at, state) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7)",
      {r.id, r.username, r.nameAr, r.contact, r.note, r.createdAt, r.state});
}

// The id settles the order of requests made in the same millisecond, so the list comes out the
// same each time.
std::vector<AccountRequest> Store::accountRequests(std::string_view state) {
  std::vector<AccountRequest> out;
  for (const SqlRow& r : look("SELECT id, username, name_ar, contact, note, created_at, state "
                             "FROM account_requests WHERE state = $1 ORDER BY created_at, id",
                             {text(state)}))
    out.push_back(readRequest(r));
  return out;
}

std::optional<AccountRequest> Store::accountRequest(std::string_view id) {
  SqlRows rows = look("SELECT id, username, name_ar, contact, note, created_at, state "
                     "FROM account_requests WHERE id = $1",
                     {text(id)});
  if (rows.empty()) return std::nullopt;
  return readRequest(rows[0]);
}

void Store::setRequestState(std::string_view id, std::string_view state) {
  run("UPDATE account_requests SET state = $2 WHERE id = $1", {text(id), text(state)});
}

// If the insert fails, the deletion is rolled back with it and the account keeps the link it had.
void Store::addPasswordLink(std::string_view digest, std::string_view accountId, Millis now,
                            Millis expiresAt) {
  within([&](SqlSession& s) {
    s.query("DELETE FROM password_links WHERE account_id = $1", {text(accountId)});
    s.query("INSERT INTO password_links (digest, account_id, created_at, expires_at) "
            "VALUES ($1, $2, $3, $4)",
            {text(digest), text(accountId), now, expiresAt});
  });
}

// Only looks, so opening the link does not spend it. The link may be spent or run out between this
// call and `usePasswordLink`, which therefore tests the digest and the end again.
std::optional<Account> Store::passwordLinkAccount(std::string_view digest, Millis now) {
  SqlRows rows = look("SELECT a.id, a.username, a.name_ar, a.contact, a.password_hash, a.expires_at, "
                     "a.suspended FROM password_links l JOIN accounts a ON a.id = l.account_id "
                     "WHERE l.digest = $1 AND l.expires_at > $2",
                     {text(digest), now});
  if (rows.empty()) return std::nullopt;
  return readAccount(rows[0]);
}

std::optional<Account> Store::usePasswordLink(std::string_view digest, std::string_view hash,
                                              Millis now) {
  std::optional<Account> account;
  within([&](SqlSession& s) {
    // Deleting it first makes it single-use even when two answers arrive at once.
    SqlRows spent = s.query("DELETE FROM password_links WHERE digest = $1 AND expires_at > $2 "
                            "RETURNING account_id",
                            {text(digest), now});
    // Leaves the unit of work with nothing changed, and the caller gets no account.
    if (spent.empty()) return;
    const std::string id = textAt(spent[0], 0);
    s.query("UPDATE accounts SET password_hash = $2 WHERE id = $1", {id, text(hash)});
    s.query("UPDATE tokens SET revoked = 1 WHERE account_id = $1 AND revoked = 0", {id});
    // Read after the update, so the account returned already carries the new hash.
    SqlRows rows = s.query("SELECT " + std::string(kAccountColumns) + " FROM accounts WHERE id = $1", {id});
    if (!rows.empty()) account = readAccount(rows[0]);
  });
  return account;
}

void Store::addToken(std::string_view digest, const Token& t) {
  run("INSERT INTO tokens (digest, account_id, issued_at, expires_at, revoked) "
      "VALUES ($1, $2, $3, $4, $5)",
      {text(digest), t.accountId, t.issuedAt, t.expiresAt, std::int64_t(t.revoked)});
}

// Revoked and expired tokens are returned as well; the caller has to check `revoked` and
// `expiresAt` before accepting one.
std::optional<Token> Store::token(std::string_view digest) {
  SqlRows rows = look("SELECT account_id, issued_at, expires_at, revoked FROM tokens "
                     "WHERE digest = $1",
                     {text(digest)});
  if (rows.empty()) return std::nullopt;
  const SqlRow& r = rows[0];
  return Token{textAt(r, 0), integerAt(r, 1), integerAt(r, 2), integerAt(r, 3) != 0};
}

int Store::revokeTokens(std::string_view accountId) {
  return int(run("UPDATE tokens SET revoked = 1 WHERE account_id = $1 AND revoked = 0 "
                 "RETURNING digest",
                 {text(accountId)})
                 .size());
}

// The order of the tests matters: an existing friendship is reported first, then a request from
// the other side is turned into a friendship, and only then is a new request stored. All three
// steps see the same state because they share a transaction.
FriendOutcome Store::requestFriend(std::string_view fromId, std::string_view toId, Millis now) {
  FriendOutcome outcome = FriendOutcome::Requested;
  within([&](SqlSession& s) {
    if (areFriends(s, fromId, toId)) {
      outcome = FriendOutcome::AlreadyFriends;
      return;
    }
    // Two students who asked each other are friends without a further answer.
    if (!s.query("SELECT 1 FROM friend_requests WHERE from_id = $1 AND to_id = $2",
                 {text(toId), text(fromId)})
             .empty()) {
      befriend(s, fromId, toId, now);
      outcome = FriendOutcome::BecameFriends;
      return;
    }
    // Asking again keeps the first request and its time, and still answers `Requested`.
    s.query("INSERT INTO friend_requests (from_id, to_id, created_at) VALUES ($1, $2, $3) "
            "ON CONFLICT DO NOTHING",
            {text(fromId), text(toId), now});
  });
  return outcome;
}

// The request is removed whether it is accepted or not, and the removal is also the test that it
// existed. Accepting without a request from `fromId` to `meId` therefore answers false and makes
// no friendship.
bool Store::respondFriend(std::string_view meId, std::string_view fromId, bool accept,
                          Millis now) {
  bool found = false;
  within([&](SqlSession& s) {
    found = !s.query("DELETE FROM friend_requests WHERE from_id = $1 AND to_id = $2 "
                     "RETURNING from_id",
                     {text(fromId), text(meId)})
                 .empty();
    if (found && accept) befriend(s, meId, fromId, now);
  });
  return found;
}

std::vector<Account> Store::friendsOf(std::string_view id) {
  return readAccounts(look("SELECT a.id, a.username, a.name_ar, a.contact, a.password_hash, "
                          "a.expires_at, a.suspended FROM friendships f "
                          "JOIN accounts a ON a.id = f.friend_id WHERE f.account_id = $1 "
                          "ORDER BY f.created_at, a.username",
                          {text(id)}));
}

// Lists only requests made to this account, oldest first; the ones it sent itself are not
// included.
std::vector<Account> Store::waitingFor(std::string_view id) {
  return readAccounts(look("SELECT a.id, a.username, a.name_ar, a.contact, a.password_hash, "
                          "a.expires_at, a.suspended FROM friend_requests r "
                          "JOIN accounts a ON a.id = r.from_id WHERE r.to_id = $1 "
                          "ORDER BY r.created_at, a.username",
                          {text(id)}));
}

// The outcome begins as `CodeTaken` and changes only when another result is certain. The count and
// the inserts share one transaction, so a room is not left without its host as a member.
CreateOutcome Store::createRoom(const Room& room, std::string_view instrumentId, Millis now,
                               int maxRooms) {
  CreateOutcome outcome = CreateOutcome::CodeTaken;
  within([&](SqlSession& s) {
    const SqlRows held = s.query("SELECT COUNT(*) FROM rooms WHERE host_id = $1", {room.hostId});
    // With a limit of 20, a host of 19 rooms may open one more and a host of 20 may not. This is
    // tested before the code, so a host at the limit gets `TooMany` even if the code is taken.
    if (integerAt(held.at(0), 0) >= maxRooms) {
      outcome = CreateOutcome::TooMany;
      return;
    }
    const bool created = !s.query("INSERT INTO rooms (code, host_id, kind, exercise_id, created_at) "
                       "VALUES ($1, $2, $3, $4, $5) ON CONFLICT DO NOTHING RETURNING code",
                       {room.code, room.hostId, room.kind, maybe(room.exerciseId), now})
                   .empty();
    if (!created) return;
    // `$4` fills both times: the host counts as seen from the moment of joining, and is the room's
    // first member.
    s.query("INSERT INTO room_members (code, account_id, instrument_id, joined_at, seen_at) "
            "VALUES ($1, $2, $3, $4, $4)",
            {room.code, room.hostId, text(instrumentId), now});
    outcome = CreateOutcome::Created;
  });
  return outcome;
}

// Joining again is allowed and serves to change instrument. The row is updated in place, so the
// member keeps the original `joined_at` and with it the place in the list.
JoinOutcome Store::joinRoom(std::string_view code, std::string_view accountId,
                            std::string_view instrumentId, Millis now, int maxMembers) {
  JoinOutcome outcome = JoinOutcome::Joined;
  within([&](SqlSession& s) {
    if (s.query("SELECT 1 FROM rooms WHERE code = $1", {text(code)}).empty()) {
      outcome = JoinOutcome::NoRoom;
      return;
    }
    SqlRows updated = s.query("UPDATE room_members SET instrument_id = $3, seen_at = $4 "
                              "WHERE code = $1 AND account_id = $2 RETURNING code",
                              {text(code), text(accountId), text(instrumentId), now});
    // Comes before the count, so someone already in a full room can rejoin. With a limit of 64,
    // the 64th member is let in and the 65th is told `Full`.
    if (!updated.empty()) return;
    const SqlRows count = s.query("SELECT COUNT(*) FROM room_members WHERE code = $1", {text(code)});
    if (integerAt(count[0], 0) >= maxMembers) {
      outcome = JoinOutcome::Full;
      return;
    }
    s.query("INSERT INTO room_members (code, account_id, instrument_id, joined_at, seen_at) "
            "VALUES ($1, $2, $3, $4, $4) ON CONFLICT DO NOTHING",
            {text(code), text(accountId), text(instrumentId), now});
  });
  return outcome;
}

// A score and a heard note go to different columns, so sending one leaves the other as it was.
// Within a note reading, absent values are written as NULL, which clears the note when nothing is
// heard. Both forms renew `seen_at`, which keeps the room from being closed as idle. False means
// no such member row exists, either because the account is not in the room or because the room is
// gone.
bool Store::poll(std::string_view code, std::string_view accountId, const Reading& reading,
                 Millis now) {
  SqlRows updated =
      reading.isScore
          ? run("UPDATE room_members SET score = $3, seen_at = $4 "
                "WHERE code = $1 AND account_id = $2 RETURNING code",
                {text(code), text(accountId), maybe(reading.score), now})
          : run("UPDATE room_members SET q_index = $3, cents = $4, seen_at = $5 "
                "WHERE code = $1 AND account_id = $2 RETURNING code",
                {text(code), text(accountId), maybe(reading.qIndex), maybe(reading.cents), now});
  return !updated.empty();
}

// One transaction for both, so no reader sees the new start together with the last round's scores.
void Store::startRoom(std::string_view code, Millis startsAt) {
  within([&](SqlSession& s) {
    s.query("UPDATE rooms SET starts_at = $2 WHERE code = $1", {text(code), startsAt});
    s.query("UPDATE room_members SET score = NULL WHERE code = $1", {text(code)});
  });
}

// The room goes only when no member rows are left. A host who leaves while others remain does not
// close it, and `host_id` stays as it was.
void Store::leaveRoom(std::string_view code, std::string_view accountId) {
  within([&](SqlSession& s) {
    s.query("DELETE FROM room_members WHERE code = $1 AND account_id = $2", {text(code), text(accountId)});
    s.query("DELETE FROM rooms WHERE code = $1 AND NOT EXISTS "
            "(SELECT 1 FROM room_members WHERE code = $1)",
            {text(code)});
  });
}

// With `before` at 1000, a room opened at 400 stays if some member was seen at 1000 or later and
// goes if the last was seen at 999. A room opened at 1000 stays regardless.
void Store::closeIdleRooms(Millis before) {
  run("DELETE FROM rooms WHERE created_at < $1 AND NOT EXISTS "
      "(SELECT 1 FROM room_members m WHERE m.code = rooms.code AND m.seen_at >= $1)",
      {before});
}

// The room and its members are read in one transaction, so the list belongs to the same moment as
// the room's start. An unknown code gives no value.
std::optional<Room> Store::room(std::string_view code) {
  std::optional<Room> room;
  reading([&](SqlSession& s) {
    SqlRows rows = s.query("SELECT r.code, r.host_id, a.name_ar, a.username, r.kind, "
                           "r.exercise_id, r.starts_at FROM rooms r "
                           "JOIN accounts a ON a.id = r.host_id WHERE r.code = $1",
                           {text(code)});
    if (rows.empty()) return;
    const SqlRow& r = rows[0];
    // Falls back to the login name when the host has no `name_ar`.
    const std::string hostName = textAt(r, 2).empty() ? textAt(r, 3) : textAt(r, 2);
    // Filled by position, so the order must follow the fields of `Room`. Column 5 is passed on
    // unconverted to keep a NULL exercise distinct from an empty one.
    room = Room{textAt(r, 0), textAt(r, 1), hostName, textAt(r, 4), r[5], optionalIntegerAt(r, 6),
                {}};
    for (const SqlRow& m : s.query("SELECT m.account_id, a.username, a.name_ar, m.instrument_id, "
                                   "m.q_index, m.cents, m.score, m.seen_at FROM room_members m "
                                   "JOIN accounts a ON a.id = m.account_id WHERE m.code = $1 "
                                   "ORDER BY m.joined_at, a.username",
                                   {text(code)}))
      room->members.push_back({textAt(m, 0), textAt(m, 1), textAt(m, 2), textAt(m, 3),
                               optionalIntegerAt(m, 4), optionalNumberAt(m, 5),
                               optionalNumberAt(m, 6), integerAt(m, 7)});
  });
  return room;
}

void Store::addTelemetry(std::string_view id, std::string_view accountId, Millis now,
                         std::string_view payload) {
  run("INSERT INTO telemetry (id, account_id, received_at, payload) VALUES ($1, $2, $3, $4)",
      {text(id), text(accountId), now, text(payload)});
}

// Adding and reading are one statement, so two requests at once get different numbers, such as 4
// and 5, and cannot both pass as the fourth. The first hit of a window inserts the row with 1. The
// caller must pass the same `windowStart` for all hits of a window, since each new value starts a
// fresh count.
std::int64_t Store::countHit(std::string_view bucket, Millis windowStart) {
  SqlRows rows = run("INSERT INTO rate_counters (bucket, window_start, hits) VALUES ($1, $2, 1) "
                     "ON CONFLICT (bucket, window_start) DO UPDATE "
                     "SET hits = rate_counters.hits + 1 RETURNING hits",
                     {text(bucket), windowStart});
  return integerAt(rows.at(0), 0);
}

// A window without a row has had no hits, so it reads as 0 and no row is created.
std::int64_t Store::hits(std::string_view bucket, Millis windowStart) {
  SqlRows rows = look("SELECT hits FROM rate_counters WHERE bucket = $1 AND window_start = $2",
                     {text(bucket), windowStart});
  return rows.empty() ? 0 : integerAt(rows[0], 0);
}

// The next `countHit` on this bucket and window starts again from 1.
void Store::forgetHits(std::string_view bucket, Millis windowStart) {
  run("DELETE FROM rate_counters WHERE bucket = $1 AND window_start = $2", {text(bucket), windowStart});
}

void Store::forgetCounters(Millis before) {
  run("DELETE FROM rate_counters WHERE window_start < $1", {before});
}

SqlRows Store::dump(std::string_view table) {
  const auto tables = schemaTables();
  // A table name cannot be bound as a parameter and has to be joined into the text, so only names
  // the schema itself lists get that far.
  if (std::find(tables.begin(), tables.end(), table) == tables.end())
    throw DatabaseError("no table " + std::string(table));
  return look("SELECT * FROM " + std::string(table));
}

}  // namespace ludara::server
