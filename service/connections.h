#pragma once
#include <openssl/ssl.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace ludara::server {

struct ConnectionLimits {
  std::chrono::milliseconds head{10'000};     // from the first byte of the handshake to the end of the request head
  std::chrono::milliseconds request{30'000};  // from the same start to the end of the body
  std::size_t headBytes = 64 * 1024;          // the request line and headers
  std::size_t bodyBytes = 2 * 1024 * 1024;
  int perAddress = 16;                        // connections one address holds at once
};

// Guards every connection of one TLS context. Each worker thread of the server holds one
// connection for as long as it lasts, and the HTTP library bounds only each single read: a
// client sending a byte at a time, or a body without a length, would hold a thread or grow a
// buffer without end. So each connection gets a deadline for its handshake and request head and
// another for its whole request, a cap on the bytes it sends (counted per TLS record as they
// arrive, before the library buffers them), and each address a cap on the connections it holds.
// A connection past any of them is shut down, which ends the read its worker is blocked in.
class ConnectionGuard {
 public:
  // `trustedProxy`: the address of the front proxy, whose connections carry many clients and
  // are not capped per address; empty when there is none.
  ConnectionGuard(SSL_CTX* context, ConnectionLimits limits, std::string trustedProxy);
  ~ConnectionGuard();
  ConnectionGuard(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(const ConnectionGuard&) = delete;

  // The request head of this connection was read: its body gets the rest of the request's time.
  void headRead(const SSL* ssl);
  // The request was read: the reply is bounded by the server's write time-out alone.
  void requestRead(const SSL* ssl);

  struct Connection;

 private:
  static int connectionIndex();
  static Connection* connectionOf(const SSL* ssl);
  static void onInfo(const SSL* ssl, int where, int);
  static void onMessage(int written, int, int type, const void* bytes, std::size_t length, SSL* ssl, void* arg);
  static void onFree(void* parent, void* pointer, CRYPTO_EX_DATA*, int, long, void*);

  void admit(SSL* ssl);
  void forget(Connection* connection);
  void watch();
  void setDeadline(const SSL* ssl, std::chrono::milliseconds afterStart, bool open);

  ConnectionLimits m_limits;
  std::string m_trustedProxy;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::set<Connection*> m_open;
  std::map<std::string, int, std::less<>> m_perAddress;
  bool m_stopping = false;
  std::thread m_watcher;
};

}  // namespace ludara::server
