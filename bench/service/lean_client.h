#pragma once
#include <openssl/ssl.h>

#include <string>
#include <string_view>

namespace ludara::bench {

struct Reply {
  int status = 0;  // 0: the call failed before a status arrived
  std::string body;
};

// One TLS connection to the service on the loopback, from a chosen loopback address (so that
// different simulated clients count as different addresses to the service's limits).
class TlsConnection {
 public:
  TlsConnection(SSL_CTX* context, const std::string& from, int port);
  ~TlsConnection();
  TlsConnection(const TlsConnection&) = delete;
  TlsConnection& operator=(const TlsConnection&) = delete;

  bool connected() const { return m_fd >= 0; }
  bool handshake();
  bool write(std::string_view bytes);
  // Reads to the end of the stream: the reply's status and body.
  Reply reply();

 private:
  int m_fd = -1;
  SSL* m_ssl = nullptr;
};

// One worker's client: a TLS context made once with the authority loaded once, and a new
// connection with a full handshake for every call, as the application makes them.
class LeanClient {
 public:
  explicit LeanClient(const std::string& ca, std::string from = "127.0.0.1");
  ~LeanClient();
  LeanClient(const LeanClient&) = delete;
  LeanClient& operator=(const LeanClient&) = delete;

  Reply post(int port, const std::string& path, const std::string& body, const std::string& token = "");
  // A connection not yet shaken hands on, for callers that send their own bytes.
  TlsConnection open(int port) const { return TlsConnection(m_context, m_from, port); }
  static std::string head(int port, const std::string& path, const std::string& token,
                          std::size_t contentLength);

 private:
  SSL_CTX* m_context;
  std::string m_from;
};

}  // namespace ludara::bench
