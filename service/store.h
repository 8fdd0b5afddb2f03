#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/database.h"

namespace ludara::server {

// Every time in the store is milliseconds since 1970 (UTC).
using Millis = std::int64_t;

struct Account {
  std::string id;
  std::string username;
  std::string nameAr;
  std::string contact;
  std::string passwordHash;  // Argon2id, encoded with its salt and costs
  std::optional<Millis> expiresAt;  // none: open until closed by hand
  bool suspended = false;
};

struct Grants {
  bool assist = false;
  bool telemetry = false;
};

struct GrantRecord {
  std::string name;
  std::optional<Millis> until;
};

struct AccountRequest {
  std::string id;
  std::string username;
  std::string nameAr;
  std::string contact;
  std::string note;
  Millis createdAt = 0;
  std::string state;  // "waiting", "approved" or "rejected"
};

struct Token {
  std::string accountId;
  Millis issuedAt = 0;
  Millis expiresAt = 0;
  bool revoked = false;
};

struct Member {
  std::string accountId;
  std::string username;
  std::string nameAr;
  std::string instrumentId;
  std::optional<std::int64_t> qIndex;
  std::optional<double> cents;
  std::optional<double> score;
  Millis seenAt = 0;
};

struct Room {
  std::string code;
  std::string hostId;
  std::string hostName;
  std::string kind;
  std::optional<std::string> exerciseId;
  std::optional<Millis> startsAt;
  std::vector<Member> members;  // in the order they joined
};

// What a member sends with a poll: the note heard now, or the score of a graded take.
struct Reading {
  std::optional<std::int64_t> qIndex;
  std::optional<double> cents;
  std::optional<double> score;
  bool isScore = false;
};

enum class FriendOutcome { Requested, BecameFriends, AlreadyFriends };
enum class JoinOutcome { Joined, NoRoom, Full };
enum class CreateOutcome { Created, CodeTaken, TooMany };

// All the service's state. Every method is one transaction, so any number of server processes
// can share one database; `atomically` makes every method called in it one transaction.
class Store {
 public:
  // Creates or migrates the schema.
  explicit Store(std::unique_ptr<Database> database);

  // Runs `work` as one transaction: the store's methods it calls on this thread join it. The
  // route a room polls on twice a second pays for one transaction instead of one per step.
  void atomically(const std::function<void()>& work);

  // Accounts, as the administrator's tool manages them.
  bool addAccount(const Account& account, Millis now);  // false when the name is taken
  std::optional<Account> accountByName(std::string_view username);
  std::optional<Account> accountById(std::string_view id);
  std::vector<Account> accounts();
  // Sets a new password and revokes every sign-in made with the old one; answers how many.
  int setPasswordHash(std::string_view id, std::string_view hash);
  void setExpiry(std::string_view id, std::optional<Millis> expiresAt);
  void setSuspended(std::string_view id, bool suspended);
  void setGrant(std::string_view id, std::string_view grant, std::optional<Millis> until);
  void removeGrant(std::string_view id, std::string_view grant);
  std::vector<GrantRecord> grants(std::string_view id);
  Grants grantsInForce(std::string_view id, Millis now);

  void addAccountRequest(const AccountRequest& request);
  std::vector<AccountRequest> accountRequests(std::string_view state);
  std::optional<AccountRequest> accountRequest(std::string_view id);
  void setRequestState(std::string_view id, std::string_view state);

  // One-time links on which a student chooses the password, known only by their digest. A new
  // link replaces the account's earlier ones.
  void addPasswordLink(std::string_view digest, std::string_view accountId, Millis now, Millis expiresAt);
  // The account a link in force belongs to.
  std::optional<Account> passwordLinkAccount(std::string_view digest, Millis now);
  // Sets the password of a link in force, spends the link and revokes the account's sign-ins;
  // none when the link is unknown, spent or past its end.
  std::optional<Account> usePasswordLink(std::string_view digest, std::string_view hash, Millis now);

  // Tokens are known only by their digest.
  void addToken(std::string_view digest, const Token& token);
  std::optional<Token> token(std::string_view digest);
  int revokeTokens(std::string_view accountId);

  FriendOutcome requestFriend(std::string_view fromId, std::string_view toId, Millis now);
  bool respondFriend(std::string_view meId, std::string_view fromId, bool accept, Millis now);
  std::vector<Account> friendsOf(std::string_view id);
  std::vector<Account> waitingFor(std::string_view id);

  // Refused when the host already holds `maxRooms` rooms.
  CreateOutcome createRoom(const Room& room, std::string_view instrumentId, Millis now, int maxRooms);
  JoinOutcome joinRoom(std::string_view code, std::string_view accountId,
                       std::string_view instrumentId, Millis now, int maxMembers);
  bool poll(std::string_view code, std::string_view accountId, const Reading& reading, Millis now);
  // Sets the shared start and clears the scores of the round before.
  void startRoom(std::string_view code, Millis startsAt);
  // A room its last member left is closed.
  void leaveRoom(std::string_view code, std::string_view accountId);
  // Closes the rooms opened before `before` in which nobody was seen since.
  void closeIdleRooms(Millis before);
  std::optional<Room> room(std::string_view code);

  void addTelemetry(std::string_view id, std::string_view accountId, Millis now,
                    std::string_view payload);

  // Fixed-window counters behind the rate limits and quotas: `countHit` adds one and answers
  // the new count, `hits` only reads it.
  std::int64_t countHit(std::string_view bucket, Millis windowStart);
  std::int64_t hits(std::string_view bucket, Millis windowStart);
  void forgetHits(std::string_view bucket, Millis windowStart);
  // Forgets counters of windows that began before `before`.
  void forgetCounters(Millis before);

  // For the administrator and for the tests that search what was stored.
  SqlRows dump(std::string_view table);

 private:
  // One statement, or a unit of work, in the transaction open on this thread or a new one.
  SqlRows run(std::string_view sql, const SqlParams& params = {});
  SqlRows look(std::string_view sql, const SqlParams& params = {});
  void within(const std::function<void(SqlSession&)>& work);
  void reading(const std::function<void(SqlSession&)>& work);

  std::unique_ptr<Database> m_db;
};

}  // namespace ludara::server
