#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "service/database.h"

namespace ludara::server {
namespace {

class SqliteSession final : public SqlSession {
 public:
  explicit SqliteSession(sqlite3* db) : m_db(db) {}
  ~SqliteSession() override {
    for (auto& [sql, stmt] : m_statements) sqlite3_finalize(stmt);
  }

  SqlRows query(std::string_view sql, const SqlParams& params) override {
    sqlite3_stmt* stmt = prepared(sql);
    bind(stmt, params);
    SqlRows rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) rows.push_back(readRow(stmt));
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE) fail("step");
    return rows;
  }

  void execute(const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
  }

 private:
  [[noreturn]] void fail(std::string_view what) {
    throw DatabaseError("sqlite " + std::string(what) + ": " + sqlite3_errmsg(m_db));
  }

  // Statements are kept per text: the same few run thousands of times a second.
  sqlite3_stmt* prepared(std::string_view sql) {
    auto found = m_statements.find(sql);
    if (found != m_statements.end()) return found->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK)
      fail("prepare");
    m_statements.emplace(std::string(sql), stmt);
    return stmt;
  }

  void bind(sqlite3_stmt* stmt, const SqlParams& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
      const std::string name = "$" + std::to_string(i + 1);
      const int index = sqlite3_bind_parameter_index(stmt, name.c_str());
      if (index == 0) continue;
      const SqlValue& v = params[i];
      int rc = SQLITE_OK;
      if (auto n = std::get_if<std::int64_t>(&v)) rc = sqlite3_bind_int64(stmt, index, *n);
      else if (auto d = std::get_if<double>(&v)) rc = sqlite3_bind_double(stmt, index, *d);
      else if (auto s = std::get_if<std::string>(&v))
        // The parameters outlive the statement's run, which ends in a reset: no copy needed.
        rc = sqlite3_bind_text(stmt, index, s->data(), int(s->size()), SQLITE_STATIC);
      else rc = sqlite3_bind_null(stmt, index);
      if (rc != SQLITE_OK) fail("bind");
    }
  }

  static SqlRow readRow(sqlite3_stmt* stmt) {
    SqlRow row;
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
      if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
        row.emplace_back();
        continue;
      }
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
      row.emplace_back(std::string(text, std::size_t(sqlite3_column_bytes(stmt, c))));
    }
    return row;
  }

  sqlite3* m_db;
  std::map<std::string, sqlite3_stmt*, std::less<>> m_statements;
};

// One connection shared under a lock: SQLite lets one writer in at a time anyway, and every
// request of this service writes.
class SqliteDatabase final : public Database {
 public:
  explicit SqliteDatabase(const std::string& path) {
    createPrivately(path);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
      const std::string why = m_db ? sqlite3_errmsg(m_db) : "out of memory";
      sqlite3_close(m_db);
      throw DatabaseError("cannot open " + path + ": " + why);
    }
    // A poll's statements take a few hundred small blocks; from a larger lookaside than the
    // default 40 they come without malloc.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_LOOKASIDE, nullptr, 1200, 500);
    // Other processes may share the file: wait for their writes instead of failing.
    sqlite3_busy_timeout(m_db, 5000);
    m_session = std::make_unique<SqliteSession>(m_db);
    m_session->execute("PRAGMA journal_mode=WAL");
    m_session->execute("PRAGMA synchronous=NORMAL");
    m_session->execute("PRAGMA foreign_keys=ON");
  }
  ~SqliteDatabase() override {
    m_session.reset();
    sqlite3_close(m_db);
  }

  void transaction(const std::function<void(SqlSession&)>& work) override {
    std::lock_guard lock(m_mutex);
    // IMMEDIATE takes the write lock up front, so two processes never deadlock upgrading.
    run("BEGIN IMMEDIATE", work);
  }
  void read(const std::function<void(SqlSession&)>& work) override {
    std::lock_guard lock(m_mutex);
    run("BEGIN DEFERRED", work);
  }
  void exclusive(const std::function<void(SqlSession&)>& work) override {
    std::lock_guard lock(m_mutex);
    run("BEGIN EXCLUSIVE", work);
  }

 private:
  // The file holds password hashes and every student's name: readable by the service's own
  // user alone. SQLite gives its journal files the same permissions as the database.
  static void createPrivately(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }

  void run(const char* begin, const std::function<void(SqlSession&)>& work) {
    m_session->execute(begin);
    try {
      work(*m_session);
      m_session->execute("COMMIT");
    } catch (...) {
      sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  std::mutex m_mutex;
  sqlite3* m_db = nullptr;
  std::unique_ptr<SqliteSession> m_session;
};

}  // namespace

std::unique_ptr<Database> openSqlite(const std::string& path) {
  return std::make_unique<SqliteDatabase>(path);
}

}  // namespace ludara::server
