#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "service/connections.h"
#include "service/secrets.h"
#include "service/store.h"

namespace ludara::server {

// Rate limits, quotas and sizes. Counters live in the store, so they hold across processes.
struct Limits {
  int perAddressPerMinute = 6000;  // a school's students may share one address
  int perAccountPerMinute = 600;   // a room polls twice a second
  // Sign-ins are counted before the password is checked, every one of them: per login name
  // and address together, so that a stranger cannot lock a student out from elsewhere; per
  // name alone, higher, against guessing from many addresses; per address, higher still, for
  // a school behind one address.
  int signInsPerNameAndAddress = 5;
  int signInsPerName = 50;
  int signInsPerAddress = 600;
  int signInWindowSeconds = 15 * 60;
  // Password checks running at once in one process (each holds 19 MiB), and running or
  // waiting for one address.
  int passwordChecksAtOnce = 2;
  int passwordChecksPerAddress = 4;
  int accountRequestsPerAddressPerHour = 5;
  int assistPerAccountPerDay = 20;
  int assistPerDay = 2000;
  int telemetryPerAccountPerDay = 500;
  std::size_t maxBodyBytes = 2 * 1024 * 1024;
  std::size_t maxTelemetryBytes = 1024 * 1024;
  std::size_t maxFrameBytes = 1024 * 1024;
  int roomMembers = 64;
  int roomsPerAccount = 20;       // rooms one student hosts at once
  int roomMissesPerHour = 20;     // codes of rooms one is not in, tried by one account
  int roomIdleSeconds = 86'400;   // a room nobody polled for this long is closed
  int presenceSeconds = 5;
  int tokenDays = 30;
  int maxStartSeconds = 60;
};

struct ServiceConfig {
  std::string certificateFile;
  std::string keyFile;
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  // The address the application was built to call ("https://host[:port]", no trailing
  // slash): update files are published under it.
  std::string publicUrl;
  std::filesystem::path releaseFolder;
  // Each connection holds a thread until it closes, and one address may hold 16: enough
  // threads that a few slow or silent addresses leave the others room.
  int threads = 128;
  // The front proxy that ends TLS for the clients: only from this address is the client's
  // address taken from the proxy's X-Forwarded-For header. Empty: none is trusted.
  std::string trustedProxy;
  Limits limits;
  ConnectionLimits connections;
  PasswordCost passwordCost;
  // Milliseconds since 1970; the tests move it to reach expiries.
  std::function<std::int64_t()> clock;
  // One line per request; standard error when empty.
  std::function<void(const std::string&)> log;
};

// The HTTPS service: every route of the application on one store.
class Service {
 public:
  Service(ServiceConfig config, Store& store);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Binds and starts answering on background threads; false when the address cannot be bound
  // or the certificate cannot be read.
  bool start();
  int port() const;
  void stop();
  // Binds and answers on the calling thread until stopped.
  bool run();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// The current time in milliseconds since 1970.
std::int64_t systemMillis();

}  // namespace ludara::server
