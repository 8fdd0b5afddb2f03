#pragma once
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <openssl/ssl.h>

namespace ludara::testing {

// What the test service answers on one path.
struct Reply {
  enum class Delivery {
    Whole,
    NeverAnswer,   // reads the request and then says nothing
    StallMidBody,  // sends the headers and half the body, then says nothing more
    BreakMidBody,  // sends the headers and half the body, then drops the connection
  };
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  Delivery delivery = Delivery::Whole;
  std::chrono::milliseconds delay{0};  // before the status line
};

// One request as the test service received it.
struct Received {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case, values as sent
  std::string body;

  bool has(const std::string& header) const { return headers.count(header) != 0; }
};

// A whole answer with the given status and body.
Reply answer(int status, std::string body, std::string contentType = "application/json");

enum class ServerCertificate { SignedByTestRoot, SignedByStranger };

// An HTTPS service on 127.0.0.1 with scripted answers, one thread per connection; requests to
// an unscripted path get a plain-text 404. Stops, and lets go of stalled clients, when destroyed.
class TestServer {
 public:
  explicit TestServer(ServerCertificate certificate = ServerCertificate::SignedByTestRoot);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int port() const { return m_port; }
  void route(const std::string& path, Reply reply);
  std::vector<Received> received() const;

 private:
  void acceptLoop();
  void serve(int fd);
  bool waitUnlessStopping(std::chrono::milliseconds duration);
  Reply replyFor(const std::string& target) const;

  std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> m_tls;
  int m_listener = -1;
  int m_wake[2] = {-1, -1};
  int m_port = 0;

  mutable std::mutex m_mutex;
  std::condition_variable m_stopped;
  bool m_stopping = false;
  std::map<std::string, Reply> m_routes;
  std::vector<Received> m_received;
  std::set<int> m_open;
  std::vector<std::thread> m_connections;
  std::thread m_acceptor;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();

}  // namespace ludara::testing
