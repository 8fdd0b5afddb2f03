#include "tests/service/test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace ludara::testing {
namespace {

const std::string kPkiDir = LUDARA_TEST_PKI_DIR;

// The port in `address` stays 0, which asks the system for a free one; `getsockname` then tells
// which it was. The caller owns the returned socket, which is bound but not yet listening.
int loopbackSocket(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot bind a loopback port");
  }
  port = ntohs(address.sin_port);
  return fd;
}

SSL_CTX* makeTls(ServerCertificate certificate) {
  const std::string name =
      certificate == ServerCertificate::SignedByTestRoot ? "test_service" : "stranger_service";
  SSL_CTX* tls = SSL_CTX_new(TLS_server_method());
  if (tls == nullptr ||
      SSL_CTX_use_certificate_chain_file(tls, (kPkiDir + "/" + name + ".pem").c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(tls, (kPkiDir + "/" + name + ".key").c_str(),
                                  SSL_FILETYPE_PEM) != 1) {
    // Nothing owns the context yet, so it is freed by hand before throwing; a null pointer is
    // allowed here.
    SSL_CTX_free(tls);
    throw std::runtime_error("cannot load the test service's certificate from " + kPkiDir);
  }
  return tls;
}

std::string reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

bool sendAll(SSL* ssl, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    int n = SSL_write(ssl, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
    // The client has gone or the connection broke, which is normal when a test lets it time out.
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Expects the head to end with the line break of its last header, where the loop stops. `GET
// /api/version HTTP/1.1` gives the method `GET` and the target `/api/version`. Header names are
// stored in lower case, and a repeated name keeps its last value.
Received parseHead(const std::string& head) {
  Received r;
  std::size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  const std::size_t space1 = requestLine.find(' ');
  const std::size_t space2 = requestLine.find(' ', space1 + 1);
  r.method = requestLine.substr(0, space1);
  r.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
  while (lineEnd != std::string::npos && lineEnd + 2 < head.size()) {
    const std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string line = head.substr(start, lineEnd - start);
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.erase(0, 1);
    r.headers[lower(line.substr(0, colon))] = value;
  }
  return r;
}

}  // namespace

TestServer::TestServer(ServerCertificate certificate)
    : m_tls(makeTls(certificate), SSL_CTX_free) {
  // A client that hangs up first must not end the test binary.
  ::signal(SIGPIPE, SIG_IGN);
  m_listener = loopbackSocket(m_port);
  if (::listen(m_listener, 16) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
    ::close(m_listener);
    throw std::runtime_error("cannot listen on loopback");
  }
  // Started last, because the loop uses the listening socket and the wake pipe at once.
  m_acceptor = std::thread([this] { acceptLoop(); });
}

TestServer::~TestServer() {
  {
    // Setting the flag under the lock means that a waiting thread cannot miss it and no connection
    // can be added afterwards. Shutting a socket down makes a blocked read return, but leaves
    // closing it to the thread that serves it.
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    for (int fd : m_open) ::shutdown(fd, SHUT_RDWR);
  }
  m_stopped.notify_all();
  (void)!::write(m_wake[1], "x", 1);
  // Once the acceptor has ended, `m_connections` no longer grows and can be walked without the
  // lock. The lock must be free here, since each connection takes it to finish.
  m_acceptor.join();
  for (auto& t : m_connections) t.join();
  ::close(m_listener);
  ::close(m_wake[0]);
  ::close(m_wake[1]);
}

void TestServer::route(const std::string& path, Reply reply) {
  std::lock_guard lock(m_mutex);
  m_routes[path] = std::move(reply);
}

std::vector<Received> TestServer::received() const {
  std::lock_guard lock(m_mutex);
  return m_received;
}

Reply TestServer::replyFor(const std::string& target) const {
  std::lock_guard lock(m_mutex);
  // Only the lookup ignores the query: `/a?x=1` finds the route `/a`, while the recorded target
  // stays whole.
  auto it = m_routes.find(target.substr(0, target.find('?')));
  if (it != m_routes.end()) return it->second;
  Reply missing;
  missing.status = 404;
  missing.body = "no route";
  missing.contentType = "text/plain";
  return missing;
}

// True after the full duration, false as soon as the server stops; the lock is released while
// waiting.
bool TestServer::waitUnlessStopping(std::chrono::milliseconds duration) {
  std::unique_lock lock(m_mutex);
  return !m_stopped.wait_for(lock, duration, [this] { return m_stopping; });
}

void TestServer::acceptLoop() {
  for (;;) {
    pollfd watch[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (::poll(watch, 2, -1) < 0) continue;
    if (watch[1].revents != 0) return;
    int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(m_mutex);
    // The destructor may have set the flag after `poll` returned; a connection added now would
    // miss its shutdown.
    if (m_stopping) {
      ::close(fd);
      return;
    }
    // Added under the same lock that `finish` needs, so the new thread cannot remove its socket
    // before it is listed.
    m_open.insert(fd);
    m_connections.emplace_back([this, fd] { serve(fd); });
  }
}

void TestServer::serve(int fd) {
  std::unique_ptr<SSL, void (*)(SSL*)> ssl(SSL_new(m_tls.get()), SSL_free);
  // Removes the socket from the list before closing it, under the lock, so the destructor never
  // shuts down a number that has been reused. Without the orderly part, the client sees the
  // connection break off.
  auto finish = [&](bool orderly) {
    if (orderly) SSL_shutdown(ssl.get());
    std::lock_guard lock(m_mutex);
    m_open.erase(fd);
    ::close(fd);
  };
  SSL_set_fd(ssl.get(), fd);
  if (SSL_accept(ssl.get()) != 1) return finish(false);

  std::string data;
  char buffer[16384];
  std::size_t headEnd;
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    int n = SSL_read(ssl.get(), buffer, sizeof buffer);
    if (n <= 0) return finish(false);
    data.append(buffer, static_cast<std::size_t>(n));
  }
  Received request = parseHead(data.substr(0, headEnd + 2));
  const std::size_t length =
      request.has("content-length") ? std::stoul(request.headers["content-length"]) : 0;
  while (data.size() < headEnd + 4 + length) {
    int n = SSL_read(ssl.get(), buffer, sizeof buffer);
    if (n <= 0) return finish(false);
    data.append(buffer, static_cast<std::size_t>(n));
  }
  request.body = data.substr(headEnd + 4, length);
  const Reply reply = replyFor(request.target);
  {
    std::lock_guard lock(m_mutex);
    // Recorded before any answer goes out, so a test that has its reply also finds the request.
    m_received.push_back(std::move(request));
  }

  if (!waitUnlessStopping(reply.delay)) return finish(false);
  if (reply.delivery == Reply::Delivery::NeverAnswer) {
    waitUnlessStopping(std::chrono::hours(1));
    return finish(false);
  }
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                     reasonPhrase(reply.status) + "\r\n";
  if (!reply.contentType.empty()) head += "Content-Type: " + reply.contentType + "\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  // The full size is announced even when half is sent: for `{"a":1}` the client expects 7 bytes
  // and gets 3, so it can tell that the body is incomplete.
  head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
  if (reply.delivery == Reply::Delivery::Whole) {
    sendAll(ssl.get(), head + reply.body);
    return finish(true);
  }
  sendAll(ssl.get(), head + reply.body.substr(0, reply.body.size() / 2));
  if (reply.delivery == Reply::Delivery::StallMidBody) waitUnlessStopping(std::chrono::hours(1));
  finish(false);
}

Reply answer(int status, std::string body, std::string contentType) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  r.contentType = std::move(contentType);
  return r;
}

// The socket was never set to listen and is closed again, so connecting to its port is refused.
int closedPort() {
  int port = 0;
  ::close(loopbackSocket(port));
  return port;
}

}  // namespace ludara::testing
