// ludara-service: answers the application's routes over HTTPS.
#include <csignal>
#include <iostream>
#include <thread>

#include <malloc.h>
#include <pthread.h>

#include "service/options.h"
#include "service/service.h"

namespace {

const char* const kUsage =
    "usage: ludara-service --cert FILE --key FILE --public-url https://HOST[:PORT]\n"
    "         [--host ADDRESS] [--port N] [--releases FOLDER] [--threads N]\n"
    "         [--db FILE | --postgres CONNINFO [--connections N]]\n"
    "         [--per-address-per-minute N] [--per-account-per-minute N]\n"
    "         [--connections-per-address N] [--trusted-proxy ADDRESS]\n";

// Blocks the stop signals in every thread, so that only `waiter` receives them and stops the
// service outside a signal handler.
std::thread stopOnSignal(ludara::server::Service& service) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return std::thread([&service, signals] {
    int received = 0;
    sigwait(&signals, &received);
    service.stop();
  });
}

// Every call arrives on a fresh TLS connection whose buffers are freed when it closes. glibc
// would hand that memory back to the system after each one (madvise on the worker threads'
// arenas, and a TLB shootdown on every core with it), which took about a tenth of the service's
// CPU in a profile of 100 members polling a room. Holding up to 64 MiB instead leaves a few
// dozen such calls in a minute.
void keepFreedMemory() {
  constexpr int kKeepBytes = 64 << 20;
  // A fixed mmap threshold also stops glibc from raising the trim threshold behind our back.
  constexpr int kMapAbove = 4 << 20;
  mallopt(M_TRIM_THRESHOLD, kKeepBytes);
  mallopt(M_MMAP_THRESHOLD, kMapAbove);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ludara::server;
  keepFreedMemory();
  try {
    const Options o = parseOptions(argc, argv, 1);
    if (!o.get("cert") || !o.get("key") || !o.get("public-url") || !o.words.empty()) {
      std::cerr << kUsage;
      return 2;
    }
    ServiceConfig config;
    config.certificateFile = *o.get("cert");
    config.keyFile = *o.get("key");
    config.publicUrl = *o.get("public-url");
    config.host = o.get("host", "127.0.0.1");
    config.port = o.integer("port", 8443);
    config.releaseFolder = o.get("releases", "releases");
    config.threads = o.integer("threads", config.threads);
    config.limits.perAddressPerMinute =
        o.integer("per-address-per-minute", config.limits.perAddressPerMinute);
    config.limits.perAccountPerMinute =
        o.integer("per-account-per-minute", config.limits.perAccountPerMinute);
    config.connections.perAddress =
        o.integer("connections-per-address", config.connections.perAddress);
    config.trustedProxy = o.get("trusted-proxy", "");
    Store store(openDatabase(o, o.integer("connections", 16)));
    Service service(config, store);
    std::thread waiter = stopOnSignal(service);
    waiter.detach();
    std::cerr << "ludara-service: " << (o.get("postgres") ? "PostgreSQL" : "SQLite " + o.get("db", "ludara-service.db"))
              << ", https://" << config.host << ":" << config.port << "\n";
    if (!service.run()) {
      std::cerr << "ludara-service: cannot listen on " << config.host << ":" << config.port
                << " with the certificate " << config.certificateFile << "\n";
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "ludara-service: " << e.what() << "\n";
    return 1;
  }
}
