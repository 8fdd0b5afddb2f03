/*
 * Serves the JSON routes for signing in, asking for an account and handling friends. Each handler
 * reads size-bounded fields from the body, works through the shared Context and returns Json,
 * while refusals leave as ApiError. Friend routes authenticate first and act for the caller's own
 * id; login and account requests carry no token and are counted against limits instead. The route
 * lambdas hold the Context by reference, so it must outlive the server's use of them.
 */
#include <algorithm>

#include "service/api.h"
#include "service/secrets.h"

namespace ludara::server {
namespace {

const char* const kBadCredentials = "اسم الدخول أو كلمة السر غير صحيحة.";
const char* const kAccountEnded = "انتهت مدة هذا الحساب. تواصل مع إدارة لودارا.";

// Times come in as milliseconds and go out as whole seconds, rounded down: 1999 becomes 1.
Json accountRecord(const std::string& raw, const Account& a, const Grants& g, Millis issuedAt,
                   Millis expiresAt) {
  return {{"raw", raw},
          {"account",
           {{"id", a.id},
            {"username", a.username},
            {"contact", a.contact},
            {"nameAr", a.nameAr},
            {"issuedAt", issuedAt / 1000},
            {"expiresAt", expiresAt / 1000},
            {"grants", {{"assist", g.assist}, {"telemetry", g.telemetry}}}}}};
}

// A name that has no account still costs one hash check, so the answer's timing does not tell
// which login names exist.
const std::string& decoyHash(const PasswordCost& cost) {
  // Made once, on the first call, with the cost passed then; a different cost in a later call
  // changes nothing.
  static const std::string hash = hashPassword("decoy", cost);
  return hash;
}

// Login names are 3 to 64 bytes (the request form's rule); passwords are bounded well above any
// a student types.
constexpr std::size_t kMaxUsername = 64;
constexpr std::size_t kMaxPassword = 1024;

// Every sign-in is counted before its password is checked, in one statement that adds and
// answers the count: attempts sent at once cannot all pass a check made before any of them
// was counted.
void countSignIn(Context& c, const std::string& username, const std::string& address) {
  const Limits& l = c.config.limits;
  const int window = l.signInWindowSeconds;
  // login forgets this key after a good password, so both places must join name and address the
  // same way. The other two counts stay: the name alone catches guesses spread over many
  // addresses, the address alone one place trying many names.
  c.limit("sign-in:name+address", username + '\n' + address, window, l.signInsPerNameAndAddress);
  c.limit("sign-in:name", username, window, l.signInsPerName);
  c.limit("sign-in:address", address, window, l.signInsPerAddress);
}

Json login(Context& c, const httplib::Request& req) {
  const Json body = objectBody(req);
  const std::string username = textField(body, "username", kMaxUsername);
  const std::string password = textField(body, "password", kMaxPassword);
  const Limits& l = c.config.limits;
  const Millis now = c.now();
  const std::string address = c.clientAddress(req);
  countSignIn(c, username, address);

  const auto account = c.store.accountByName(username);
  // turn stays in scope until login returns, so whatever it holds is held through the costly hash
  // check.
  const auto turn = c.passwordChecks.wait(address);
  if (!turn) throw ApiError(429, "throttled", "", 1);
  const bool matches = verifyPassword(password, account ? account->passwordHash
                                                        : decoyHash(c.config.passwordCost));
  // An unknown name and a wrong password get the same answer. Suspension and expiry are tested
  // only afterwards, so an account's state is told just to someone who knows its password.
  if (!account || !matches) throw ApiError(401, "bad_creds", kBadCredentials);
  if (account->suspended) throw ApiError(403, "revoked");
  // An account without expiresAt never ends; one whose moment is exactly now has ended.
  if (account->expiresAt && *account->expiresAt <= now) throw ApiError(403, "expired", kAccountEnded);
  // The student's own attempts from here no longer count against the next sign-in.
  c.forget("sign-in:name+address", username + '\n' + address, l.signInWindowSeconds);

  const std::string raw = newToken();
  // Millis is applied before multiplying because 30 days are 2,592,000,000 ms, more than a 32-bit
  // int holds. The sign-in never outlasts the account: with 30 token days and 10 days left on the
  // account, the token ends in 10.
  Millis expiresAt = now + Millis(l.tokenDays) * 86'400'000;
  if (account->expiresAt) expiresAt = std::min(expiresAt, *account->expiresAt);
  // The store is handed the digest; the token text itself goes out only in this answer.
  c.store.addToken(tokenDigest(raw), {account->id, now, expiresAt, false});
  return {{"token", accountRecord(raw, *account, c.store.grantsInForce(account->id, now), now,
                                  expiresAt)}};
}

// Both bounds are inclusive and count bytes.
void requireLength(const std::string& text, std::size_t least, std::size_t most) {
  if (text.size() < least || text.size() > most) throw ApiError(400, "bad_request");
}

Json requestAccount(Context& c, const httplib::Request& req) {
  const Json body = objectBody(req);
  // Bytes, not characters: a character takes up to four bytes in UTF-8.
  AccountRequest r{randomHex(8),
                   textField(body, "username", kMaxUsername),
                   textField(body, "nameAr", 120 * 4),
                   textField(body, "contact", 200 * 4),
                   textField(body, "note", 2000 * 4),
                   c.now(),
                   "waiting"};
  // textField is given just an upper bound, so the least lengths are checked here; contact and
  // note have none and may be empty as far as this check goes.
  requireLength(r.username, 3, kMaxUsername);
  requireLength(r.nameAr, 1, 120 * 4);
  // Counted after the length checks, so a request refused by them does not use up the address's
  // hourly count.
  c.limit("account-requests", c.clientAddress(req), 3600,
          c.config.limits.accountRequestsPerAddressPerHour);
  c.store.addAccountRequest(r);
  return {{"message", "وصل طلبك، وسنراجعه يدوياً."}};
}

// Only these two fields go to other students; the contact and password hash in Account must stay
// out.
Json namesOf(const std::vector<Account>& accounts) {
  Json list = Json::array();
  for (const Account& a : accounts) list.push_back({{"username", a.username}, {"nameAr", a.nameAr}});
  return list;
}

// Finds the account named in the body. The self check compares ids, so it holds however the name
// was matched.
Account otherAccount(Context& c, const Json& body, const Caller& me) {
  auto other = c.store.accountByName(textField(body, "username", kMaxUsername));
  if (!other) throw ApiError(404, "no_such_user", "لا يوجد حساب بهذا الاسم.");
  if (other->id == me.account.id) throw ApiError(400, "self", "هذا اسم دخولك أنت.");
  return std::move(*other);
}

Json requestFriend(Context& c, const httplib::Request& req) {
  const Caller me = c.authenticate(req);
  const Account other = otherAccount(c, objectBody(req), me);
  switch (c.store.requestFriend(me.account.id, other.id, c.now())) {
    case FriendOutcome::AlreadyFriends: return {{"message", "أنتما صديقان من قبل."}};
    case FriendOutcome::BecameFriends: return {{"message", "صرتما صديقين."}};
    case FriendOutcome::Requested: break;
  }
  // Reached for Requested, the one outcome that breaks out of the switch.
  return {{"message", "وصل طلبك."}};
}

Json respondFriend(Context& c, const httplib::Request& req) {
  const Caller me = c.authenticate(req);
  const Json body = objectBody(req);
  const Account other = otherAccount(c, body, me);
  // A false result means there was no request to answer; accepting and declining both end in the
  // same empty object.
  if (!c.store.respondFriend(me.account.id, other.id, boolField(body, "accept"), c.now()))
    throw ApiError(404, "no_request");
  return Json::object();
}

}  // namespace

void addAccountRoutes(httplib::Server& s, Context& c) {
  addJsonRoute(s, "POST", "/api/auth/login", [&c](auto& req) { return login(c, req); });
  addJsonRoute(s, "POST", "/api/auth/request", [&c](auto& req) { return requestAccount(c, req); });
  addJsonRoute(s, "GET", "/api/friends", [&c](auto& req) {
    const Caller me = c.authenticate(req);
    return Json{{"friends", namesOf(c.store.friendsOf(me.account.id))},
                {"waiting", namesOf(c.store.waitingFor(me.account.id))}};
  });
  addJsonRoute(s, "POST", "/api/friends/request", [&c](auto& req) { return requestFriend(c, req); });
  addJsonRoute(s, "POST", "/api/friends/respond", [&c](auto& req) { return respondFriend(c, req); });
}

}  // namespace ludara::server
