#include "service/service.h"

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include "service/api.h"
#include "service/printable.h"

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

// httplib listens with a backlog of five connections, which overflowed at a few hundred
// connections a second; the listening socket is only reachable from a subclass.
class Listener : public httplib::SSLServer {
 public:
  using SSLServer::SSLServer;
  void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
};

}  // namespace

std::int64_t systemMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

struct Service::Impl {
  Impl(ServiceConfig c, Store& store)
      : config(withDefaults(std::move(c))),
        server(config.certificateFile.c_str(), config.keyFile.c_str()),
        context{config, store, ReleaseFolder(config.releaseFolder)} {
    if (server.is_valid()) {
      guard.emplace(server.ssl_context(), config.connections, config.trustedProxy);
      // The application opens a connection for every call and never resumes a session: tickets
      // and a session cache would only cost work on each handshake.
      SSL_CTX_set_options(server.ssl_context(), SSL_OP_NO_TICKET);
      SSL_CTX_set_num_tickets(server.ssl_context(), 0);
      SSL_CTX_set_session_cache_mode(server.ssl_context(), SSL_SESS_CACHE_OFF);
    }
    configure();
  }

  static ServiceConfig withDefaults(ServiceConfig c) {
    if (!c.clock) c.clock = systemMillis;
    if (!c.log) c.log = [](const std::string& line) { std::cerr << line << '\n'; };
    c.connections.bodyBytes = c.limits.maxBodyBytes;
    return c;
  }

  void configure() {
    const int threads = config.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(std::size_t(threads)); };
    server.set_payload_max_length(config.limits.maxBodyBytes);
    // One request per connection, as the application makes them: a connection kept open
    // would hold a worker thread while it idles.
    server.set_keep_alive_max_count(1);
    // The headers and the body go out in separate writes; without this the body waits for
    // the client's delayed acknowledgement of the headers, about 40 ms on Linux.
    server.set_tcp_nodelay(true);
    server.set_read_timeout(std::chrono::seconds(10));
    server.set_write_timeout(std::chrono::seconds(60));
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (guard) guard->headRead(req.ssl);
      return admit(req, res);
    });
    server.set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      if (guard) guard->requestRead(req.ssl);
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
      // A database's message may quote what a client sent.
      config.log("error " + printable(req.method) + " " + printable(req.path) + ": " +
                 printable(what.substr(0, 500)));
      replyError(res, ApiError(500, "server_error"));
    });
    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      config.log(logLine(req, res));
    });
    addAccountRoutes(server, context);
    addRoomRoutes(server, context);
    addMaterialRoutes(server, context);
    addPasswordRoutes(server, context);
  }

  // Only the address, method, path and status: never a header, a query or a body, so no
  // password, credential or frame can reach the log; and each written so that no client can
  // add a line of its own.
  std::string logLine(const httplib::Request& req, const httplib::Response& res) {
    return isoTime(systemMillis()) + " " + printable(context.clientAddress(req)) + " " +
           printable(req.method) + " " + printable(req.path) + " " + std::to_string(res.status);
  }

  // Runs once the request head is read, before any of the body is.
  httplib::Server::HandlerResponse admit(const httplib::Request& req, httplib::Response& res) {
    try {
      // Inflating a body is how a few kilobytes become gigabytes; the application compresses
      // nothing it sends.
      if (req.has_header("Content-Encoding")) throw ApiError(415, "unsupported_encoding");
      // The other methods have no route: refused before their body is read.
      if (req.method != "GET" && req.method != "HEAD" && req.method != "POST")
        throw ApiError(404, "not_found");
      forgetOldRecords();
      // A poll counts its address in the one transaction it runs.
      if (req.path != kPollPath)
        context.limit("address", context.clientAddress(req), 60, config.limits.perAddressPerMinute);
      return httplib::Server::HandlerResponse::Unhandled;
    } catch (const ApiError& error) {
      replyError(res, error);
      return httplib::Server::HandlerResponse::Handled;
    }
  }

  // Counters older than two days decide nothing any more, and rooms nobody polled for a day
  // are closed; one request in ten minutes clears them.
  void forgetOldRecords() {
    const Millis now = context.now();
    Millis last = m_lastSweep.load();
    if (now - last < 600'000 || !m_lastSweep.compare_exchange_strong(last, now)) return;
    context.store.forgetCounters(now - 2 * 86'400'000LL);
    context.store.closeIdleRooms(now - Millis(config.limits.roomIdleSeconds) * 1000);
  }

  bool bind() {
    if (!server.is_valid()) return false;
    if (config.port == 0) m_port = server.bind_to_any_port(config.host);
    else m_port = server.bind_to_port(config.host, config.port) ? config.port : -1;
    if (m_port > 0) server.widenBacklog();
    return m_port > 0;
  }

  ServiceConfig config;
  Listener server;
  Context context;
  std::optional<ConnectionGuard> guard;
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
