// Simulated room members polling the service, as the rooms screen does: each member polls its
// room every 1/rate seconds on a connection of its own with a full TLS handshake (the Core keeps
// none between calls). Sends are open-loop: each leaves at its time whether or not earlier ones
// were answered. Each worker thread holds one TLS context with the authority loaded once, so the
// client costs little beside the service it measures. Seeds its own accounts in the store
// first, signs them in and puts five in each room, then prints one row: requests, errors,
// latency percentiles in milliseconds, the service's CPU per poll and the time its threads
// waited for a core per poll (both read from /proc), and the load average at the end.
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <queue>
#include <thread>

#include "bench/service/lean_client.h"
#include "service/options.h"
#include "service/secrets.h"
#include "service/store.h"

namespace {

using namespace ludara::server;
using ludara::bench::LeanClient;
using ludara::bench::Reply;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

struct Simulated {
  std::string username;
  std::string token;
  std::string code;
  int port = 0;
};

struct Settings {
  std::vector<int> ports;
  std::string ca;
  int members = 500;
  double rate = 2;
  int seconds = 60;
  int workers = 128;
  std::vector<int> servicePids;  // whose CPU time is read from /proc
  // Sends the service processes SIGUSR2 just before the polls and after them, which
  // count_allocations.c (preloaded into them) answers with the count of allocations so far.
  bool signalAllocations = false;
};

// Seconds the processes' threads have spent ready to run but waiting for a core: on a shared
// machine, where much of a poll's time goes.
double waitingSeconds(const std::vector<int>& pids) {
  double nanoseconds = 0;
  for (int pid : pids)
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
      std::ifstream stat(task.path() / "schedstat");
      double running = 0, waiting = 0;
      if (stat >> running >> waiting) nanoseconds += waiting;
    }
  return nanoseconds / 1e9;
}

std::string loadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

void signalServices(const Settings& s) {
  if (s.signalAllocations)
    for (int pid : s.servicePids) kill(pid, SIGUSR2);
}

// CPU seconds (user and system) the processes have used so far.
double cpuSeconds(const std::vector<int>& pids) {
  double ticks = 0;
  for (int pid : pids) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 15 && fields >> field; ++i)
      if (i == 14 || i == 15) ticks += std::stod(field);
  }
  return ticks / double(sysconf(_SC_CLK_TCK));
}

Json answer(const Reply& r) {
  if (r.status != 200) throw std::runtime_error("seeding call failed with status " + std::to_string(r.status));
  return Json::parse(r.body);
}

std::vector<Simulated> seed(Store& store, const Settings& s) {
  LeanClient client(s.ca);
  const std::string hash = hashPassword("bench", PasswordCost{64, 1});
  std::vector<Simulated> members(std::size_t(s.members));
  for (int i = 0; i < s.members; ++i) {
    Simulated& m = members[std::size_t(i)];
    m.username = "bench" + std::to_string(i);
    m.port = s.ports[std::size_t(i) % s.ports.size()];  // what a load balancer would do
    store.addAccount({randomHex(8), m.username, m.username, "", hash, std::nullopt, false}, 0);
    m.token = answer(client.post(m.port, "/api/auth/login",
                                 Json{{"username", m.username}, {"password", "bench"}}.dump()))["token"]["raw"];
    if (i % 5 == 0)
      m.code = answer(client.post(m.port, "/api/rooms/create",
                                  Json{{"kind", "together"}, {"exerciseId", "bench"}}.dump(), m.token))["room"]["code"];
    else {
      m.code = members[std::size_t(i - i % 5)].code;
      answer(client.post(m.port, "/api/rooms/join", Json{{"code", m.code}}.dump(), m.token));
    }
  }
  return members;
}

struct Due {
  Clock::time_point at;
  std::size_t member;
  bool operator>(const Due& o) const { return at > o.at; }
};

struct Results {
  std::mutex mutex;
  std::vector<double> millis;
  long errors = 0;
  long late = 0;  // sent more than 100 ms after their time: the generator fell behind
};

void work(const std::vector<Simulated>& members, const Settings& s, Clock::time_point end,
          std::priority_queue<Due, std::vector<Due>, std::greater<>>& queue, std::mutex& qm,
          Results& results) {
  LeanClient client(s.ca);
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / s.rate));
  for (;;) {
    Due due;
    {
      std::lock_guard lock(qm);
      if (queue.empty()) return;
      due = queue.top();
      queue.pop();
      if (due.at + period < end) queue.push({due.at + period, due.member});
    }
    std::this_thread::sleep_until(due.at);
    const Simulated& m = members[due.member];
    const auto sent = Clock::now();
    const Json body = {{"code", m.code}, {"qIndex", 138 + int(due.member % 7)}, {"cents", -4}};
    const int status = client.post(m.port, "/api/rooms/poll", body.dump(), m.token).status;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    std::lock_guard lock(results.mutex);
    results.millis.push_back(ms);
    if (status != 200) ++results.errors;
    if (sent - due.at > std::chrono::milliseconds(100)) ++results.late;
  }
}

double percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  const std::size_t i = std::min(v.size() - 1, std::size_t(p * double(v.size())));
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(i), v.end());
  return v[i];
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = parseOptions(argc, argv, 1, {"signal-allocations"});
    Settings s;
    for (const std::string& p : o.named.at("port")) s.ports.push_back(std::stoi(p));
    s.ca = o.get("ca").value();
    s.members = o.integer("members", s.members);
    s.seconds = std::min(o.integer("seconds", s.seconds), 300);  // bounded, whatever is asked
    s.workers = o.integer("workers", s.workers);
    if (const auto it = o.named.find("service-pid"); it != o.named.end())
      for (const std::string& pid : it->second) s.servicePids.push_back(std::stoi(pid));
    s.signalAllocations = o.named.count("signal-allocations") > 0;
    Store store(openDatabase(o, 2));
    const std::vector<Simulated> members = seed(store, s);

    std::priority_queue<Due, std::vector<Due>, std::greater<>> queue;
    const auto start = Clock::now() + std::chrono::milliseconds(500);
    const auto end = start + std::chrono::seconds(s.seconds);
    for (std::size_t i = 0; i < members.size(); ++i)  // spread over one period
      queue.push({start + std::chrono::microseconds(std::int64_t(1e6 / s.rate * double(i) / double(members.size()))), i});
    std::mutex qm;
    Results results;
    const double cpuBefore = cpuSeconds(s.servicePids);
    const double waitBefore = waitingSeconds(s.servicePids);
    signalServices(s);
    std::vector<std::thread> threads;
    for (int w = 0; w < s.workers; ++w)
      threads.emplace_back([&] { work(members, s, end, queue, qm, results); });
    for (std::thread& t : threads) t.join();
    signalServices(s);
    const double polls = double(std::max<std::size_t>(1, results.millis.size()));
    const double cpuPerPoll = (cpuSeconds(s.servicePids) - cpuBefore) * 1000 / polls;
    const double waitPerPoll = (waitingSeconds(s.servicePids) - waitBefore) * 1000 / polls;

    // Polls answered per second over the time they really took: below the asked rate when the
    // generator or the service fell behind.
    auto& v = results.millis;
    const double rate = double(v.size()) / std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("| %-26s | %7zu | %6.0f/s | %6ld | %5ld | %6.1f | %6.1f | %6.1f | %7.1f | %11.2f | %12.2f | %-14s |\n",
                o.get("label", "").c_str(), v.size(), rate, results.errors, results.late,
                percentile(v, 0.50), percentile(v, 0.90), percentile(v, 0.99), percentile(v, 1.0),
                cpuPerPoll, waitPerPoll, loadAverage().c_str());
    return results.errors == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "service_load: " << e.what() << "\n";
    return 2;
  }
}
