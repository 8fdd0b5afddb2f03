#include "service/service.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "service/api.h"

namespace ludara::server {
namespace {

// Short texts for refusals that httplib itself makes (unknown path, body too large).
std::string codeForStatus(int status) {
  switch (status) {
    case 400: return "bad_request";
    case 404: return "not_found";
    case 413: return "too_large";
    case 429: return "throttled";
    default: return status >= 500 ? "server_error" : "failed";
  }
}

// Only the address, method, path and status: never a header, a query or a body, so no
// password, credential or frame can reach the log.
std::string logLine(const httplib::Request& req, const httplib::Response& res) {
  return isoTime(systemMillis()) + " " + req.remote_addr + " " + req.method + " " + req.path +
         " " + std::to_string(res.status);
}

}  // namespace

std::int64_t systemMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

struct Service::Impl {
  Impl(ServiceConfig c, Store& store)
      : config(std::move(c)),
        server(config.certificateFile.c_str(), config.keyFile.c_str()),
        context{config, store, ReleaseFolder(config.releaseFolder)} {
    if (!config.clock) config.clock = systemMillis;
    if (!config.log) config.log = [](const std::string& line) { std::cerr << line << '\n'; };
    configure();
  }

  void configure() {
    const int threads = config.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(std::size_t(threads)); };
    server.set_payload_max_length(config.limits.maxBodyBytes);
    // The headers and the body go out in separate writes; without this the body waits for
    // the client's delayed acknowledgement of the headers, about 40 ms on Linux.
    server.set_tcp_nodelay(true);
    server.set_read_timeout(std::chrono::seconds(20));
    server.set_write_timeout(std::chrono::seconds(60));
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      return throttleAddress(req, res);
    });
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& res) {
          if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
          replyError(res, ApiError(res.status, codeForStatus(res.status)));
          return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler([this](const httplib::Request& req, httplib::Response& res,
                                        std::exception_ptr error) {
      std::string what = "unknown";
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      config.log("error " + req.method + " " + req.path + ": " + what);
      replyError(res, ApiError(500, "server_error"));
    });
    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      config.log(logLine(req, res));
    });
    addAccountRoutes(server, context);
    addRoomRoutes(server, context);
    addMaterialRoutes(server, context);
  }

  httplib::Server::HandlerResponse throttleAddress(const httplib::Request& req,
                                                   httplib::Response& res) {
    try {
      forgetOldCounters();
      context.limit("address:" + req.remote_addr, 60, config.limits.perAddressPerMinute);
      return httplib::Server::HandlerResponse::Unhandled;
    } catch (const ApiError& error) {
      replyError(res, error);
      return httplib::Server::HandlerResponse::Handled;
    }
  }

  // Counters older than two days decide nothing any more; one request in ten minutes clears
  // them.
  void forgetOldCounters() {
    const Millis now = context.now();
    Millis last = m_lastSweep.load();
    if (now - last < 600'000 || !m_lastSweep.compare_exchange_strong(last, now)) return;
    context.store.forgetCounters(now - 2 * 86'400'000LL);
  }

  bool bind() {
    if (!server.is_valid()) return false;
    if (config.port == 0) m_port = server.bind_to_any_port(config.host);
    else m_port = server.bind_to_port(config.host, config.port) ? config.port : -1;
    return m_port > 0;
  }

  ServiceConfig config;
  httplib::SSLServer server;
  Context context;
  int m_port = -1;
  std::atomic<Millis> m_lastSweep{0};
  std::thread m_thread;
};

Service::Service(ServiceConfig config, Store& store)
    : m_impl(std::make_unique<Impl>(std::move(config), store)) {}

Service::~Service() { stop(); }

bool Service::start() {
  if (!m_impl->bind()) return false;
  m_impl->m_thread = std::thread([this] { m_impl->server.listen_after_bind(); });
  return true;
}

bool Service::run() { return m_impl->bind() && m_impl->server.listen_after_bind(); }

int Service::port() const { return m_impl->m_port; }

void Service::stop() {
  m_impl->server.stop();
  if (m_impl->m_thread.joinable()) m_impl->m_thread.join();
}

}  // namespace ludara::server
