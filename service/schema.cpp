/*
 * Holds the SQL statements that build the database and the list of its table names, and hands out
 * both as read-only views. The order of the statements matters: accounts comes before the tables
 * that reference it, and rooms before room_members. Deleting an account cascades to its grants,
 * tokens, friendships, hosted rooms and other dependent rows, while account_requests and
 * rate_counters reference no account and keep theirs. SQLite by default enforces these references
 * just on connections that turn foreign keys on.
 */
#include "service/schema.h"

namespace ludara::server {
namespace {

// Written in the SQL that SQLite and PostgreSQL both take: BIGINT for times in milliseconds,
// INTEGER 0/1 for flags, texts for identifiers made by the service.
constexpr std::string_view kSteps[] = {
    R"(CREATE TABLE accounts (
      id TEXT PRIMARY KEY, username TEXT NOT NULL UNIQUE, name_ar TEXT NOT NULL,
      contact TEXT NOT NULL, password_hash TEXT NOT NULL, expires_at BIGINT,
      suspended INTEGER NOT NULL DEFAULT 0, created_at BIGINT NOT NULL))",
    R"(CREATE TABLE grants (
      account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, name TEXT NOT NULL,
      until_at BIGINT, PRIMARY KEY (account_id, name)))",
    R"(CREATE TABLE tokens (
      digest TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
      issued_at BIGINT NOT NULL, expires_at BIGINT NOT NULL, revoked INTEGER NOT NULL DEFAULT 0))",
    "CREATE INDEX tokens_by_account ON tokens (account_id)",
    R"(CREATE TABLE account_requests (
      id TEXT PRIMARY KEY, username TEXT NOT NULL, name_ar TEXT NOT NULL, contact TEXT NOT NULL,
      note TEXT NOT NULL, created_at BIGINT NOT NULL, state TEXT NOT NULL))",
    R"(CREATE TABLE friend_requests (
      from_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
      to_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
      created_at BIGINT NOT NULL, PRIMARY KEY (from_id, to_id)))",
    R"(CREATE TABLE friendships (
      account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
      friend_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
      created_at BIGINT NOT NULL, PRIMARY KEY (account_id, friend_id)))",
    R"(CREATE TABLE rooms (
      code TEXT PRIMARY KEY, host_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
      kind TEXT NOT NULL, exercise_id TEXT, starts_at BIGINT, created_at BIGINT NOT NULL))",
    R"(CREATE TABLE room_members (
      code TEXT NOT NULL REFERENCES rooms(code) ON DELETE CASCADE,
      account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
      instrument_id TEXT NOT NULL, joined_at BIGINT NOT NULL, seen_at BIGINT NOT NULL,
      q_index BIGINT, cents DOUBLE PRECISION, score DOUBLE PRECISION,
      PRIMARY KEY (code, account_id)))",
    R"(CREATE TABLE telemetry (
      id TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
      received_at BIGINT NOT NULL, payload TEXT NOT NULL))",
    R"(CREATE TABLE rate_counters (
      bucket TEXT NOT NULL, window_start BIGINT NOT NULL, hits BIGINT NOT NULL,
      PRIMARY KEY (bucket, window_start)))",
    "CREATE INDEX rooms_by_host ON rooms (host_id)",
    R"(CREATE TABLE password_links (
      digest TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
      created_at BIGINT NOT NULL, expires_at BIGINT NOT NULL))",
};

// Kept by hand beside kSteps: a step that creates a table needs its name added here, or callers of
// schemaTables() will not see it. Referenced tables stand before those that point at them, so rows
// copied in this order meet their foreign keys, for example rooms before room_members.
constexpr std::string_view kTables[] = {
    "accounts", "grants", "tokens", "account_requests", "friend_requests", "friendships",
    "rooms", "room_members", "telemetry", "rate_counters", "password_links",
};

}  // namespace

// The span takes its length from the array, so an appended step is counted without further change.
// The array has static storage, so the view stays valid for the whole run.
std::span<const std::string_view> schemaSteps() { return kSteps; }
std::span<const std::string_view> schemaTables() { return kTables; }

}  // namespace ludara::server
