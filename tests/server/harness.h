#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "service/service.h"
#include "service/store.h"

namespace ludara::server::testing {

using Json = nlohmann::json;

// Which database a test runs on: "sqlite" always, "postgres" when LUDARA_TEST_POSTGRES holds a
// connection string (tests/server/run_postgres.sh starts a server of its own for that).
std::vector<std::string> storeKinds();
// A fresh, empty database of that kind: a new SQLite file, or PostgreSQL with its tables dropped.
std::unique_ptr<Database> freshDatabase(const std::string& kind, const std::string& folder);

std::string pkiFile(const std::string& name);

struct Answer {
  int status = 0;  // 0: no answer at all
  Json body;       // null when the body is not JSON
  std::string text;
  std::string retryAfter;
};

// An HTTPS client that trusts only the test root and sends exactly what the application's Core
// sends: compact JSON with its content type, the credential as "Bearer " and the text.
class Client {
 public:
  explicit Client(int port);
  Answer post(const std::string& path, const Json& body, const std::optional<std::string>& token = {});
  Answer postText(const std::string& path, const std::string& body, const std::optional<std::string>& token = {});
  Answer get(const std::string& path, const std::optional<std::string>& token = {});
  // Sends further requests as a front proxy would for a client at `address`.
  void forwardFor(const std::string& address) { m_forwardedFor = address; }
  // A client set up like the others, for requests they cannot make.
  std::unique_ptr<httplib::SSLClient> raw() const;

 private:
  httplib::Headers headers(const std::optional<std::string>& token) const;
  int m_port;
  std::string m_forwardedFor;
};

// The service in this process on a loopback port, on its own database, with a clock the test
// moves and the log lines kept.
class Harness {
 public:
  explicit Harness(const std::string& kind, Limits limits = {},
                   const std::function<void(ServiceConfig&)>& adjust = {});
  ~Harness();

  Store& store() { return *m_store; }
  Client& client() { return *m_client; }
  int port() const { return m_service->port(); }
  std::string folder() const { return m_folder; }
  std::string releases() const { return m_folder + "/releases"; }
  void advance(long long millis) { m_now += millis; }
  Millis now() const { return m_now; }
  std::vector<std::string> log() const;
  // The server writes a request's log line after its answer has gone out, so a test that reads
  // the line of the request it just made waits for it.
  std::vector<std::string> logOfAtLeast(std::size_t lines) const;

  // Opens an account with this password and the grants named ("assist", "telemetry").
  Account addAccount(const std::string& username, const std::string& password,
                     const std::vector<std::string>& grants = {},
                     std::optional<Millis> expiresAt = std::nullopt);
  // Signs in and answers the credential (`raw`).
  std::string signIn(const std::string& username, const std::string& password);

 private:
  std::string m_folder;
  std::atomic<Millis> m_now;
  mutable std::mutex m_logMutex;
  mutable std::condition_variable m_logGrew;
  std::vector<std::string> m_log;
  std::unique_ptr<Store> m_store;
  std::unique_ptr<Service> m_service;
  std::unique_ptr<Client> m_client;
};

// Each test file runs its cases once per store kind.
class OnEachStore : public ::testing::TestWithParam<std::string> {};
inline std::string storeName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

// Cheap costs: the tests sign in hundreds of times.
inline constexpr PasswordCost kTestCost{64, 1};

}  // namespace ludara::server::testing
