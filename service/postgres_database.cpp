/*
 * Runs the store's work on PostgreSQL through a small pool of libpq connections. Each transaction
 * borrows a session, brackets the work with BEGIN and COMMIT or ROLLBACK, and gives the session
 * back on either path. Inside it, query sends parameters as text to a statement prepared once on
 * that connection and copies the result cells out as text. The mutex guards only the pool's
 * bookkeeping; a lent session belongs to one borrower and needs no lock.
 */
#include <libpq-fe.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "service/database.h"

namespace ludara::server {
namespace {

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

std::string asText(const SqlValue& v) {
  if (auto n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
  if (auto d = std::get_if<double>(&v)) {
    char buffer[32];
    // 17 significant digits are enough for any finite double to come back from text unchanged.
    std::snprintf(buffer, sizeof buffer, "%.17g", *d);
    return buffer;
  }
  return std::get<std::string>(v);
}

class PostgresSession final : public SqlSession {
 public:
  explicit PostgresSession(const std::string& conninfo) : m_conn(PQconnectdb(conninfo.c_str())) {
    if (PQstatus(m_conn) != CONNECTION_OK) {
      // The message belongs to the connection, so it is copied before PQfinish frees it; libpq
      // wants PQfinish even after a failed connect.
      const std::string why = PQerrorMessage(m_conn);
      PQfinish(m_conn);
      throw DatabaseError("cannot connect to PostgreSQL: " + why);
    }
    command("SET client_min_messages TO WARNING");
  }
  ~PostgresSession() override { PQfinish(m_conn); }

  SqlRows query(std::string_view sql, const SqlParams& params) override {
    std::vector<std::string> texts;
    std::vector<const char*> values;
    // `values` points into these strings. Without the reserve, a growing vector would move them
    // and leave earlier pointers dangling.
    texts.reserve(params.size());
    for (const SqlValue& p : params) {
      if (std::holds_alternative<std::monostate>(p)) {
        // libpq reads a null pointer as SQL NULL; an empty string would be a value.
        values.push_back(nullptr);
        continue;
      }
      texts.push_back(asText(p));
      values.push_back(texts.back().c_str());
    }
    Result result(PQexecPrepared(m_conn, statement(sql, int(params.size())).c_str(),
                                 int(values.size()), values.data(), nullptr, nullptr, 0),
                  PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) fail("query");
    return rows(result.get());
  }

  void command(const char* sql) {
    Result result(PQexec(m_conn, sql), PQclear);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK &&
        PQresultStatus(result.get()) != PGRES_TUPLES_OK)
      fail(sql);
  }

  bool broken() const { return PQstatus(m_conn) != CONNECTION_OK; }

 private:
  [[noreturn]] void fail(std::string_view what) {
    throw DatabaseError("postgres " + std::string(what) + ": " + PQerrorMessage(m_conn));
  }

  // Each text is parsed once per connection and then run by name.
  const std::string& statement(std::string_view sql, int parameters) {
    auto found = m_names.find(sql);
    if (found != m_names.end()) return found->second;
    // Names run s0, s1, s2 and so on. A failed prepare adds no entry, so its name is used again by
    // the next new text.
    std::string name = "s" + std::to_string(m_names.size());
    Result result(PQprepare(m_conn, name.c_str(), std::string(sql).c_str(), parameters, nullptr),
                  PQclear);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) fail("prepare");
    return m_names.emplace(std::string(sql), std::move(name)).first->second;
  }

  static SqlRows rows(PGresult* result) {
    SqlRows out;
    const int count = PQntuples(result), columns = PQnfields(result);
    for (int r = 0; r < count; ++r) {
      SqlRow row;
      for (int c = 0; c < columns; ++c) {
        // PQgetvalue gives an empty string for NULL, so only this test tells the two apart.
        if (PQgetisnull(result, r, c)) row.emplace_back();
        else row.emplace_back(std::string(PQgetvalue(result, r, c), std::size_t(PQgetlength(result, r, c))));
      }
      out.push_back(std::move(row));
    }
    return out;
  }

  PGconn* m_conn;
  std::map<std::string, std::string, std::less<>> m_names;
};

// A fixed number of connections lent out one unit of work at a time.
class PostgresDatabase final : public Database {
 public:
  PostgresDatabase(std::string conninfo, int connections)
      : m_conninfo(std::move(conninfo)), m_capacity(connections) {
    m_idle.push_back(std::make_unique<PostgresSession>(m_conninfo));  // fail early
    m_open = 1;
  }

  void transaction(const std::function<void(SqlSession&)>& work) override { run(work, "BEGIN", false); }
  void read(const std::function<void(SqlSession&)>& work) override { run(work, "BEGIN READ ONLY", false); }
  void exclusive(const std::function<void(SqlSession&)>& work) override { run(work, "BEGIN", true); }

 private:
  // `work` should use the session it is given: a nested transaction here borrows a second
  // connection, and with a capacity of 1 would wait for itself.
  void run(const std::function<void(SqlSession&)>& work, const char* begin, bool exclusive) {
    std::unique_ptr<PostgresSession> session = borrow();
    try {
      session->command(begin);
      // Held until the transaction ends: processes starting together migrate one at a time.
      if (exclusive) session->command("SELECT pg_advisory_xact_lock(7175011)");
      work(*session);
      // COMMIT is inside the try, so a commit that fails also goes through the rollback path and
      // reaches the caller.
      session->command("COMMIT");
    } catch (...) {
      if (!session->broken()) {
        try {
          // A failing rollback is swallowed so that the exception that started it is the one
          // passed on.
          session->command("ROLLBACK");
        } catch (const DatabaseError&) {
        }
      }
      giveBack(std::move(session));
      throw;
    }
    giveBack(std::move(session));
  }

  std::unique_ptr<PostgresSession> borrow() {
    std::unique_lock lock(m_mutex);
    m_returned.wait(lock, [&] { return !m_idle.empty() || m_open < m_capacity; });
    if (!m_idle.empty()) {
      auto session = std::move(m_idle.back());
      m_idle.pop_back();
      return session;
    }
    // The place is counted before the lock is released, so others cannot exceed the capacity while
    // this thread connects. If connecting fails, the place is handed back and a waiter woken.
    ++m_open;
    lock.unlock();
    try {
      return std::make_unique<PostgresSession>(m_conninfo);
    } catch (...) {
      std::lock_guard relock(m_mutex);
      --m_open;
      m_returned.notify_one();
      throw;
    }
  }

  // A connection the server dropped is closed, and the next borrower opens a fresh one.
  void giveBack(std::unique_ptr<PostgresSession> session) {
    std::lock_guard lock(m_mutex);
    // Lowering the count frees a place, so the woken borrower can go on even though no idle
    // connection was added.
    if (session->broken()) --m_open;
    else m_idle.push_back(std::move(session));
    m_returned.notify_one();
  }

  std::string m_conninfo;
  int m_capacity;
  std::mutex m_mutex;
  std::condition_variable m_returned;
  std::vector<std::unique_ptr<PostgresSession>> m_idle;
  // Connections idle, lent out or still being opened.
  int m_open = 0;
};

}  // namespace

std::unique_ptr<Database> openPostgres(const std::string& conninfo, int connections) {
  // The constructor opens one connection at once, so the capacity is at least 1.
  return std::make_unique<PostgresDatabase>(conninfo, std::max(1, connections));
}

}  // namespace ludara::server
