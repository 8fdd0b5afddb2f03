/*
 * Runs a real service inside the test process, on a fresh database and a temporary folder, and
 * talks to it over TLS as a client would. The harness opens the store, configures and starts the
 * service on it, and only then makes a client for the port the service reports. Time comes from a
 * counter that the harness holds, and log lines are collected under a mutex for tests to wait on.
 * Teardown goes the other way: service, store, folder.
 */
#include "tests/server/harness.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "service/secrets.h"

namespace ludara::server::testing {

std::vector<std::string> storeKinds() {
  std::vector<std::string> kinds{"sqlite"};
  // Without a non-empty connection string the suites run on SQLite alone.
  if (const char* conninfo = std::getenv("LUDARA_TEST_POSTGRES"); conninfo && *conninfo)
    kinds.push_back("postgres");
  return kinds;
}

// Any kind but "sqlite" is taken as Postgres and needs LUDARA_TEST_POSTGRES to be set. Everything
// in that database's public schema is dropped, so it must hold nothing of value and serve one
// harness at a time.
std::unique_ptr<Database> freshDatabase(const std::string& kind, const std::string& folder) {
  if (kind == "sqlite") return openSqlite(folder + "/service.db");
  auto db = openPostgres(std::getenv("LUDARA_TEST_POSTGRES"), 8);
  db->transaction([](SqlSession& s) {
    s.query("DROP SCHEMA public CASCADE");
    s.query("CREATE SCHEMA public");
  });
  return db;
}

std::string pkiFile(const std::string& name) { return std::string(LUDARA_TEST_PKI_DIR) + "/" + name; }

Client::Client(int port) : m_port(port) {}

httplib::Headers Client::headers(const std::optional<std::string>& token) const {
  httplib::Headers h;
  if (token) h.emplace("Authorization", "Bearer " + *token);
  if (!m_forwardedFor.empty()) h.emplace("X-Forwarded-For", m_forwardedFor);
  return h;
}

namespace {

Answer read(const httplib::Result& result) {
  // No answer, as when the connection was cut or refused, reads as status 0.
  if (!result) return {};
  // Parsing is told not to throw. A body that is not JSON, such as a downloaded file, ends up as
  // null in `body` and stays readable in `text`.
  Answer a{result->status, Json::parse(result->body, nullptr, false), result->body,
           result->get_header_value("Retry-After")};
  if (a.body.is_discarded()) a.body = nullptr;
  return a;
}

void configure(httplib::SSLClient& client) {
  client.set_ca_cert_path(pkiFile("test_root.pem").c_str());
  client.enable_server_certificate_verification(true);
  client.set_keep_alive(false);
  client.set_read_timeout(std::chrono::seconds(20));
}

}  // namespace

// For tests that shape the request themselves: neither the token nor the forwarded address is
// added here.
std::unique_ptr<httplib::SSLClient> Client::raw() const {
  auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", m_port);
  configure(*client);
  return client;
}

Answer Client::post(const std::string& path, const Json& body, const std::optional<std::string>& token) {
  return postText(path, body.dump(), token);
}

// Sends the text as it stands, so a test can post JSON that is malformed or too deep. A new client
// each time means a new connection for each request.
Answer Client::postText(const std::string& path, const std::string& body,
                        const std::optional<std::string>& token) {
  httplib::SSLClient client("127.0.0.1", m_port);
  configure(client);
  return read(client.Post(path.c_str(), headers(token), body, "application/json"));
}

Answer Client::get(const std::string& path, const std::optional<std::string>& token) {
  httplib::SSLClient client("127.0.0.1", m_port);
  configure(client);
  return read(client.Get(path.c_str(), headers(token)));
}

Harness::Harness(const std::string& kind, Limits limits, const std::function<void(ServiceConfig&)>& adjust)
    : m_now(1'800'000'000'000LL) {
  char pattern[] = "/tmp/ludara-server-test-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  m_folder = pattern;
  std::filesystem::create_directory(releases());
  m_store = std::make_unique<Store>(freshDatabase(kind, m_folder));
  ServiceConfig config;
  config.certificateFile = pkiFile("test_service.pem");
  config.keyFile = pkiFile("test_service.key");
  config.publicUrl = "https://service.ludara.test";
  config.releaseFolder = releases();
  config.threads = 8;
  config.limits = limits;
  config.passwordCost = kTestCost;
  // Stands still until a test advances it, so limits and expiry can be tested without waiting.
  config.clock = [this] { return m_now.load(); };
  config.log = [this](const std::string& line) {
    {
      std::lock_guard lock(m_logMutex);
      m_log.push_back(line);
    }
    m_logGrew.notify_all();
  };
  // Runs after the defaults are set and before the service is built, so a test can override any of
  // them.
  if (adjust) adjust(config);
  m_service = std::make_unique<Service>(config, *m_store);
  if (!m_service->start()) throw std::runtime_error("the service did not start");
  m_client = std::make_unique<Client>(m_service->port());
}

Harness::~Harness() {
  // The service goes first, since it uses the store and its callbacks reach into this object; the
  // store closes before its folder is removed.
  m_service.reset();
  m_store.reset();
  std::filesystem::remove_all(m_folder);
}

std::vector<std::string> Harness::log() const {
  std::lock_guard lock(m_logMutex);
  return m_log;
}

// Waits until enough lines have come, five seconds at most, then returns what there is. That may
// be fewer, so callers check the size.
std::vector<std::string> Harness::logOfAtLeast(std::size_t lines) const {
  std::unique_lock lock(m_logMutex);
  m_logGrew.wait_for(lock, std::chrono::seconds(5), [&] { return m_log.size() >= lines; });
  return m_log;
}

// Hashes at the low test cost and gives grants without an end. A name already taken throws.
Account Harness::addAccount(const std::string& username, const std::string& password,
                            const std::vector<std::string>& grants,
                            std::optional<Millis> expiresAt) {
  Account a{randomHex(8), username, "اسم " + username, username + "@example.test",
            hashPassword(password, kTestCost), expiresAt, false};
  if (!m_store->addAccount(a, m_now)) throw std::runtime_error("account exists");
  for (const std::string& g : grants) m_store->setGrant(a.id, g, std::nullopt);
  return a;
}

// Goes through the real login route, so it counts towards the sign-in limits like any other
// attempt.
std::string Harness::signIn(const std::string& username, const std::string& password) {
  const Answer a = m_client->post("/api/auth/login", {{"username", username}, {"password", password}});
  if (a.status != 200) throw std::runtime_error("sign-in failed: " + a.text);
  return a.body["token"]["raw"];
}

}  // namespace ludara::server::testing
