#include "service/connections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>

namespace ludara::server {

using Clock = std::chrono::steady_clock;

struct ConnectionGuard::Connection {
  ConnectionGuard* guard;
  int fd;
  std::string address;
  Clock::time_point start;
  Clock::time_point deadline;  // guarded by the guard's mutex
  bool timed = true;           // likewise
  // Touched only by the connection's own worker thread, inside its TLS reads.
  std::size_t received = 0;
  std::size_t allowed = 0;
  std::atomic<bool> cut{false};

  void shut() {
    if (!cut.exchange(true)) ::shutdown(fd, SHUT_RDWR);
  }
};

namespace {

// Where the context keeps its guard.
int guardIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}
std::string peerAddress(int fd) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  const void* at = peer.ss_family == AF_INET6 ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6&>(peer).sin6_addr)
                                              : static_cast<const void*>(&reinterpret_cast<sockaddr_in&>(peer).sin_addr);
  return inet_ntop(peer.ss_family, at, text, sizeof text) ? text : "";
}

}  // namespace

// Where each TLS connection keeps its record. The index is made once for the process, with the
// callback OpenSSL calls for every SSL it frees.
int ConnectionGuard::connectionIndex() {
  static const int index =
      CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_SSL, 0, nullptr, nullptr, nullptr, &ConnectionGuard::onFree);
  return index;
}

ConnectionGuard::Connection* ConnectionGuard::connectionOf(const SSL* ssl) {
  return static_cast<Connection*>(SSL_get_ex_data(ssl, connectionIndex()));
}

ConnectionGuard::ConnectionGuard(SSL_CTX* context, ConnectionLimits limits, std::string trustedProxy)
    : m_limits(limits), m_trustedProxy(std::move(trustedProxy)) {
  connectionIndex();
  SSL_CTX_set_ex_data(context, guardIndex(), this);
  SSL_CTX_set_info_callback(context, &ConnectionGuard::onInfo);
  SSL_CTX_set_msg_callback(context, &ConnectionGuard::onMessage);
  m_watcher = std::thread([this] { watch(); });
}

ConnectionGuard::~ConnectionGuard() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_watcher.join();
}

// The first callback of a handshake comes before its first read.
void ConnectionGuard::onInfo(const SSL* ssl, int where, int) {
  if (!(where & (SSL_CB_HANDSHAKE_START | SSL_CB_ACCEPT_LOOP)) || connectionOf(ssl)) return;
  auto* guard = static_cast<ConnectionGuard*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), guardIndex()));
  if (guard) guard->admit(const_cast<SSL*>(ssl));
}

// Each TLS record's header, as it is read, says how many bytes the record carries.
void ConnectionGuard::onMessage(int written, int, int type, const void* bytes, std::size_t length, SSL* ssl, void*) {
  if (written || type != SSL3_RT_HEADER || length < 5) return;
  Connection* c = connectionOf(ssl);
  if (!c) return;
  const auto* header = static_cast<const unsigned char*>(bytes);
  c->received += std::size_t(header[3]) << 8 | header[4];
  if (c->received > c->allowed) c->shut();
}

// The socket is closed right after: what the client sent and nobody read (a body refused by
// its head) would make that close a reset, and a reset can destroy the refusal before the
// client reads it. What has already arrived is read away first, without waiting for more.
void ConnectionGuard::onFree(void*, void* pointer, CRYPTO_EX_DATA*, int, long, void*) {
  auto* c = static_cast<Connection*>(pointer);
  if (!c) return;
  char unread[16 * 1024];
  for (int i = 0; i < 4 && ::recv(c->fd, unread, sizeof unread, MSG_DONTWAIT) > 0; ++i) {
  }
  c->guard->forget(c);
}

void ConnectionGuard::admit(SSL* ssl) {
  auto* c = new Connection{this, SSL_get_fd(ssl), "", Clock::now(), {}, true};
  c->address = peerAddress(c->fd);
  c->deadline = c->start + m_limits.head;
  // The handshake itself counts against the head's bytes: a client certificate chain or a
  // stream of renegotiations is no way around them.
  c->allowed = m_limits.headBytes;
  SSL_set_ex_data(ssl, connectionIndex(), c);
  bool over = false;
  {
    std::lock_guard lock(m_mutex);
    m_open.insert(c);
    const int held = ++m_perAddress[c->address];
    over = c->address != m_trustedProxy && held > m_limits.perAddress;
  }
  if (over) c->shut();
}

void ConnectionGuard::forget(Connection* c) {
  {
    std::lock_guard lock(m_mutex);
    m_open.erase(c);
    const auto it = m_perAddress.find(c->address);
    if (it != m_perAddress.end() && --it->second == 0) m_perAddress.erase(it);
  }
  delete c;
}

void ConnectionGuard::setDeadline(const SSL* ssl, std::chrono::milliseconds afterStart, bool timed) {
  Connection* c = ssl ? connectionOf(ssl) : nullptr;
  if (!c) return;
  std::lock_guard lock(m_mutex);
  c->deadline = c->start + afterStart;
  c->timed = timed;
}

void ConnectionGuard::headRead(const SSL* ssl) {
  setDeadline(ssl, m_limits.request, true);
  if (Connection* c = ssl ? connectionOf(ssl) : nullptr) c->allowed = c->received + m_limits.bodyBytes + 1024;
}

void ConnectionGuard::requestRead(const SSL* ssl) { setDeadline(ssl, {}, false); }

void ConnectionGuard::watch() {
  std::unique_lock lock(m_mutex);
  while (!m_stopping) {
    m_wake.wait_for(lock, std::chrono::milliseconds(100));
    const auto now = Clock::now();
    for (Connection* c : m_open)
      if (c->timed && c->deadline <= now) c->shut();
  }
}

}  // namespace ludara::server
