#include "bench/service/lean_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace ludara::bench {

TlsConnection::TlsConnection(SSL_CTX* context, const std::string& from, int port) {
  m_fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &source.sin_addr);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(std::uint16_t(port));
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int on = 1;
  setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  timeval wait{20, 0};
  setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  if (bind(m_fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      connect(m_fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    close(m_fd);
    m_fd = -1;
    return;
  }
  m_ssl = SSL_new(context);
  SSL_set_fd(m_ssl, m_fd);
  SSL_set1_host(m_ssl, "127.0.0.1");
}

TlsConnection::~TlsConnection() {
  if (m_ssl) SSL_free(m_ssl);
  if (m_fd >= 0) close(m_fd);
}

bool TlsConnection::handshake() { return m_ssl && SSL_connect(m_ssl) == 1; }

bool TlsConnection::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const int n = SSL_write(m_ssl, bytes.data(), int(std::min<std::size_t>(bytes.size(), 1 << 20)));
    if (n <= 0) return false;
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

Reply TlsConnection::reply() {
  std::string text;
  char buffer[4096];
  int got;
  while ((got = SSL_read(m_ssl, buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(got));
  Reply r;
  if (text.compare(0, 9, "HTTP/1.1 ") != 0) return r;
  r.status = std::atoi(text.c_str() + 9);
  if (const auto end = text.find("\r\n\r\n"); end != std::string::npos) r.body = text.substr(end + 4);
  return r;
}

LeanClient::LeanClient(const std::string& ca, std::string from)
    : m_context(SSL_CTX_new(TLS_client_method())), m_from(std::move(from)) {
  SSL_CTX_load_verify_locations(m_context, ca.c_str(), nullptr);
  SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_session_cache_mode(m_context, SSL_SESS_CACHE_OFF);
}

LeanClient::~LeanClient() { SSL_CTX_free(m_context); }

std::string LeanClient::head(int port, const std::string& path, const std::string& token,
                             std::size_t contentLength) {
  std::string text = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
  if (!token.empty()) text += "Authorization: Bearer " + token + "\r\n";
  return text + "Content-Type: application/json\r\nContent-Length: " + std::to_string(contentLength) +
         "\r\nConnection: close\r\n\r\n";
}

Reply LeanClient::post(int port, const std::string& path, const std::string& body, const std::string& token) {
  TlsConnection connection = open(port);
  if (!connection.handshake() || !connection.write(head(port, path, token, body.size()) + body)) return {};
  return connection.reply();
}

}  // namespace ludara::bench
