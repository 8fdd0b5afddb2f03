#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ludara::server {

// One SQL parameter: absent (NULL), a whole number, a real number or a text.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using SqlParams = std::vector<SqlValue>;
// Every result cell comes back as text, or none for NULL, whichever engine answered.
using SqlRow = std::vector<std::optional<std::string>>;
using SqlRows = std::vector<SqlRow>;

// A connection held for one unit of work. Statements use the numbered placeholders $1, $2, …
// in the dialect both engines accept.
class SqlSession {
 public:
  virtual ~SqlSession() = default;
  virtual SqlRows query(std::string_view sql, const SqlParams& params = {}) = 0;
};

// Thrown for any failure of the database engine; the request that met it answers 500.
struct DatabaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A database the store runs on: SQLite in one file or a PostgreSQL server.
class Database {
 public:
  virtual ~Database() = default;
  // Runs `work` in one transaction on one connection: committed when it returns, rolled back
  // when it throws (the exception goes on).
  virtual void transaction(const std::function<void(SqlSession&)>& work) = 0;
  // The same for work that only reads: on SQLite it takes no write lock, so other processes
  // on the same file go on writing.
  virtual void read(const std::function<void(SqlSession&)>& work) = 0;
  // Runs `work` in a transaction that no other process migrating the same database overlaps.
  virtual void exclusive(const std::function<void(SqlSession&)>& work) = 0;
};

// Opens (creating when missing) an SQLite database file in write-ahead-log mode.
std::unique_ptr<Database> openSqlite(const std::string& path);
// Connects to PostgreSQL with a libpq connection string, keeping up to `connections` open.
std::unique_ptr<Database> openPostgres(const std::string& conninfo, int connections);

// Reading result cells.
std::int64_t integerAt(const SqlRow& row, std::size_t i);
std::optional<std::int64_t> optionalIntegerAt(const SqlRow& row, std::size_t i);
std::optional<double> optionalNumberAt(const SqlRow& row, std::size_t i);
std::string textAt(const SqlRow& row, std::size_t i);

}  // namespace ludara::server
