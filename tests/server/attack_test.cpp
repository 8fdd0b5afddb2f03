// What a client on the network may send to wear the service down or reach what is not its own:
// oversized texts, bodies without a length or compressed, slow and many connections, sign-ins
// sent at once or from elsewhere, guessed room codes, forged log lines, links in the release
// folder, deep JSON.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "service/password_checks.h"
#include "tests/server/harness.h"

namespace ludara::server::testing {
namespace {

using AttackTest = OnEachStore;
INSTANTIATE_TEST_SUITE_P(Stores, AttackTest, ::testing::ValuesIn(storeKinds()), storeName);

using Clock = std::chrono::steady_clock;

// Every cell of every table, for what reached the store.
std::size_t largestCell(Store& store) {
  std::size_t largest = 0;
  for (const char* table : {"accounts", "account_requests", "rooms", "room_members", "telemetry", "rate_counters"})
    for (const SqlRow& row : store.dump(table))
      for (const auto& cell : row) largest = std::max(largest, cell.value_or("").size());
  return largest;
}

TEST_P(AttackTest, TextsAreBoundedBeforeTheyReachTheStore) {
  Harness h(GetParam());
  h.addAccount("amal", "sesame");
  const std::string token = h.signIn("amal", "sesame");
  const std::string huge(300'000, 'n');
  struct Case {
    const char* name;
    const char* path;
    Json body;
    bool signedIn;
  };
  const Case cases[] = {
      {"login name", "/api/auth/login", {{"username", huge}, {"password", "x"}}, false},
      {"password", "/api/auth/login", {{"username", "amal"}, {"password", huge}}, false},
      {"requested name", "/api/auth/request", {{"username", huge}, {"nameAr", "س"}, {"contact", ""}, {"note", ""}}, false},
      {"requested contact", "/api/auth/request", {{"username", "salma"}, {"nameAr", "س"}, {"contact", huge}, {"note", ""}}, false},
      {"friend's name", "/api/friends/request", {{"username", huge}}, true},
      {"exercise of a room", "/api/rooms/create", {{"kind", "free"}, {"exerciseId", huge}}, true},
      {"instrument", "/api/rooms/create", {{"kind", "free"}, {"exerciseId", "e"}, {"instrumentId", huge}}, true},
      {"room code", "/api/rooms/join", {{"code", huge}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer a = h.client().post(c.path, c.body, c.signedIn ? std::optional(token) : std::nullopt);
    EXPECT_EQ(a.status, 400) << a.text;
    EXPECT_EQ(a.body.value("code", ""), "bad_request");
  }
  // Limits are counted under digests, whatever the client sent.
  h.client().post("/api/auth/login", {{"username", std::string(64, 'm')}, {"password", "x"}});
  for (const SqlRow& row : h.store().dump("rate_counters")) EXPECT_LE(textAt(row, 0).size(), 100u);
  EXPECT_LT(largestCell(h.store()), 1000u);
}

// A body too large for its route: two MiB of padding around a room code.
std::string largeBody(std::size_t bytes) {
  return R"({"code":"ZZZZZ","pad":")" + std::string(bytes, 'a') + R"("})";
}

std::string gzipped(const std::string& text) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = uInt(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST_P(AttackTest, BodiesAreBoundedHoweverTheyAreSent) {
  Harness h(GetParam());
  h.addAccount("amal", "sesame", {"telemetry"});
  const std::string token = h.signIn("amal", "sesame");
  httplib::Headers auth = {{"Authorization", "Bearer " + token}};
  struct Case {
    const char* name;
    const char* path;
    std::string body;
    bool chunked;
    const char* encoding;
    std::vector<int> statuses;  // 0: the connection was cut before an answer
  };
  const Case cases[] = {
      {"chunked past the limit", "/api/rooms/poll", largeBody(10 << 20), true, nullptr, {0, 413}},
      {"chunked on telemetry", "/api/telemetry", largeBody(10 << 20), true, nullptr, {0, 413}},
      {"chunked within the limit", "/api/rooms/poll", largeBody(1000), true, nullptr, {404}},
      {"compressed", "/api/telemetry", gzipped(largeBody(64 << 20)), false, "gzip", {0, 415}},
      {"compressed, small", "/api/auth/request",
       gzipped(R"({"username":"salma","nameAr":"س","contact":"","note":""})"), false, "gzip", {415}},
      {"any other coding", "/api/rooms/poll", largeBody(10), false, "identity", {415}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = h.client().raw();
    httplib::Headers headers = auth;
    if (c.encoding) headers.emplace("Content-Encoding", c.encoding);
    auto statusOf = [](const httplib::Result& r) { return r ? r->status : 0; };
    int status = 0;
    if (c.chunked) {
      auto sent = std::make_shared<std::size_t>(0);
      const std::string body = c.body;
      status = statusOf(client->Post(
          c.path, headers,
          [body, sent](std::size_t, httplib::DataSink& sink) {
            const std::size_t n = std::min<std::size_t>(64 * 1024, body.size() - *sent);
            if (n == 0 || !sink.write(body.data() + *sent, n)) return sink.done(), true;
            *sent += n;
            return true;
          },
          "application/json"));
    } else {
      status = statusOf(client->Post(c.path, headers, c.body, "application/json"));
    }
    EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), status), c.statuses.end()) << status;
  }
  EXPECT_TRUE(h.store().accountRequests("waiting").empty());
  EXPECT_TRUE(h.store().dump("telemetry").empty());
}

// A plain TCP connection to the service, or nothing when it cannot connect.
int connectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(std::uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  timeval wait{20, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  return fd;
}

// How long the service keeps a connection that `behave` drives, until it closes it.
double secondsUntilClosed(int port, const std::function<void(int fd, SSL* ssl)>& behave) {
  const int fd = connectTo(port);
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  SSL* ssl = SSL_new(context);
  SSL_set_fd(ssl, fd);
  const auto start = Clock::now();
  behave(fd, ssl);
  char byte;
  while (recv(fd, &byte, 1, 0) > 0) {
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  SSL_free(ssl);
  SSL_CTX_free(context);
  close(fd);
  return seconds;
}

TEST_P(AttackTest, SlowAndManyConnectionsAreCut) {
  Harness h(GetParam(), {}, [](ServiceConfig& c) {
    c.connections.head = std::chrono::milliseconds(1000);
    c.connections.request = std::chrono::milliseconds(2000);
    c.connections.perAddress = 3;
  });
  struct Case {
    const char* name;
    std::function<void(int, SSL*)> behave;
  };
  const Case cases[] = {
      {"a connection that never starts its handshake", [](int, SSL*) {}},
      {"a head sent a byte at a time",
       [](int, SSL* ssl) {
         ASSERT_EQ(SSL_connect(ssl), 1);
         const std::string head = "GET /download HTTP/1.1\r\nHost: x\r\nX-Slow: ";
         for (int i = 0; i < 30; ++i) {
           if (SSL_write(ssl, i < int(head.size()) ? &head[std::size_t(i)] : "a", 1) <= 0) return;
           std::this_thread::sleep_for(std::chrono::milliseconds(200));
         }
       }},
      {"a body sent a byte at a time",
       [](int, SSL* ssl) {
         ASSERT_EQ(SSL_connect(ssl), 1);
         const std::string head = "POST /api/telemetry HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n";
         SSL_write(ssl, head.data(), int(head.size()));
         for (int i = 0; i < 30; ++i) {
           if (SSL_write(ssl, "a", 1) <= 0) return;
           std::this_thread::sleep_for(std::chrono::milliseconds(200));
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double seconds = secondsUntilClosed(h.port(), c.behave);
    EXPECT_GT(seconds, 0.8);
    EXPECT_LT(seconds, 3.5);
  }

  // Three idle connections from one address hold all it may hold; the fourth is refused, and
  // a place comes free when one of them closes.
  std::vector<int> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(connectTo(h.port()));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(h.client().get("/download").status, 0);
  close(idle.back());
  idle.pop_back();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(h.client().get("/download").status, 200);
  for (int fd : idle) close(fd);
}

TEST_P(AttackTest, EachConnectionCarriesOneRequestAndManyMayWait) {
  Harness h(GetParam());
  auto client = h.client().raw();
  client->set_keep_alive(true);
  const auto answer = client->Get("/download");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->get_header_value("Connection"), "close");
  // The listening socket's backlog, as the kernel reports it (ss shows it as Send-Q).
  FILE* ss = popen(("ss -Hltn 'sport = :" + std::to_string(h.port()) + "'").c_str(), "r");
  char line[512] = {};
  ASSERT_TRUE(std::fgets(line, sizeof line, ss));
  pclose(ss);
  int queued = 0, backlog = 0;
  ASSERT_EQ(std::sscanf(line, "%*s %d %d", &queued, &backlog), 2) << line;
  EXPECT_GE(backlog, 128) << line;
}

TEST_P(AttackTest, SignInsAreCountedBeforeTheyAreChecked) {
  // Checks are not queued here: what is counted is what this test looks at.
  Harness h(GetParam(), {}, [](ServiceConfig& c) {
    c.trustedProxy = "127.0.0.1";
    c.limits.passwordChecksPerAddress = 100;
  });
  h.addAccount("amal", "sesame");
  auto signInsAtOnce = [&](const std::vector<std::string>& passwords) {
    std::vector<std::future<int>> answers;
    for (const std::string& password : passwords)
      answers.push_back(std::async(std::launch::async, [&h, password] {
        Client client(h.port());
        client.forwardFor("198.51.100.20");
        return client.post("/api/auth/login", {{"username", "amal"}, {"password", password}}).status;
      }));
    std::map<int, int> statuses;
    for (auto& a : answers) ++statuses[a.get()];
    return statuses;
  };
  // Twenty wrong passwords at once: five are checked, the others refused unchecked.
  auto statuses = signInsAtOnce(std::vector<std::string>(20, "guess"));
  EXPECT_EQ(statuses[401], 5);
  EXPECT_EQ(statuses[429], 15);
  h.advance(15 * 60'000);
  // Nineteen wrong and the right one at once: the right one gets in only when it was among the
  // first five counted. Its success forgets the count of this name and address (so a student who
  // mistyped is not held back), after which the stragglers may be checked again, five at most.
  std::vector<std::string> guesses(19, "guess");
  guesses.insert(guesses.begin() + 10, "sesame");
  statuses = signInsAtOnce(guesses);
  if (statuses[200] == 0) {
    EXPECT_EQ(statuses[401], 5);
    EXPECT_EQ(statuses[429], 15);
  } else {
    EXPECT_EQ(statuses[200], 1);
    EXPECT_LE(statuses[401], 9);
    EXPECT_GE(statuses[429], 10);
  }

  // Five failures from a stranger's address: from another address the owner still signs in,
  // while the stranger stays locked out.
  h.advance(15 * 60'000);
  statuses = signInsAtOnce(std::vector<std::string>(5, "guess"));
  EXPECT_EQ(statuses[401], 5);
  h.client().forwardFor("198.51.100.7");
  EXPECT_EQ(h.client().post("/api/auth/login", {{"username", "amal"}, {"password", "sesame"}}).status, 200);
  h.client().forwardFor("198.51.100.20");
  EXPECT_EQ(h.client().post("/api/auth/login", {{"username", "amal"}, {"password", "sesame"}}).status, 429);

  // Made-up names from a school's one address do not shut its students out.
  h.client().forwardFor("203.0.113.5");
  for (int i = 0; i < 40; ++i)
    h.client().post("/api/auth/login", {{"username", "nobody" + std::to_string(i)}, {"password", "x"}});
  EXPECT_EQ(h.client().post("/api/auth/login", {{"username", "amal"}, {"password", "sesame"}}).status, 200);
}

TEST(PasswordChecksTest, FewRunAtOnceAndEachAddressHasFew) {
  PasswordChecks checks(1, 2);
  auto first = checks.wait("198.51.100.1");
  ASSERT_TRUE(first);
  // Another address waits for the one place; the first address may have one more waiting.
  std::atomic<bool> started{false};
  std::thread other([&] {
    const auto turn = checks.wait("198.51.100.2");
    started = bool(turn);
  });
  auto second = std::async(std::launch::async, [&] { return checks.wait("198.51.100.1").has_value(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(started);
  EXPECT_EQ(second.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // Its third is refused at once, not queued.
  EXPECT_FALSE(checks.wait("198.51.100.1"));
  first.reset();
  other.join();
  EXPECT_TRUE(started);
  EXPECT_TRUE(second.get());
  // Both places of the first address came free.
  EXPECT_TRUE(checks.wait("198.51.100.1"));
}

TEST_P(AttackTest, SignInsSentAtOnceWaitForFewChecks) {
  Limits limits;
  limits.signInsPerNameAndAddress = 100;
  limits.passwordChecksAtOnce = 1;
  limits.passwordChecksPerAddress = 1;
  Harness h(GetParam(), limits);
  const Account amal = h.addAccount("amal", "sesame");
  // A check at the real cost lasts long enough for the others to arrive meanwhile.
  h.store().setPasswordHash(amal.id, hashPassword("sesame", PasswordCost{}));
  std::vector<std::future<Answer>> answers;
  for (int i = 0; i < 12; ++i)
    answers.push_back(std::async(std::launch::async, [&h] {
      return Client(h.port()).post("/api/auth/login", {{"username", "amal"}, {"password", "guess"}});
    }));
  std::map<int, int> statuses;
  for (auto& a : answers) {
    const Answer answer = a.get();
    ++statuses[answer.status];
    if (answer.status == 429) {
      EXPECT_EQ(answer.retryAfter, "1");
    }
  }
  EXPECT_GE(statuses[401], 1);
  EXPECT_GE(statuses[429], 1);
  EXPECT_EQ(statuses[401] + statuses[429], 12);
  // Alone, the owner is checked as ever.
  EXPECT_EQ(h.client().post("/api/auth/login", {{"username", "amal"}, {"password", "sesame"}}).status, 200);
}

TEST_P(AttackTest, OnlyTheTrustedProxySaysWhoTheClientIs) {
  struct Case {
    const char* name;
    std::string trusted;
    std::string forwarded;
    const char* logged;
  };
  const Case cases[] = {
      {"no proxy trusted", "", "198.51.100.7", " 127.0.0.1 "},
      {"another proxy trusted", "10.0.0.1", "198.51.100.7", " 127.0.0.1 "},
      {"the proxy", "127.0.0.1", "198.51.100.7", " 198.51.100.7 "},
      {"the proxy's address comes last", "127.0.0.1", "6.6.6.6, 198.51.100.7", " 198.51.100.7 "},
      {"not an address", "127.0.0.1", "evil\nline", " 127.0.0.1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(GetParam(), {}, [&](ServiceConfig& config) { config.trustedProxy = c.trusted; });
    h.client().forwardFor(c.forwarded);
    h.client().get("/download");
    const auto log = h.logOfAtLeast(1);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find(c.logged), std::string::npos) << log.back();
  }
}

TEST_P(AttackTest, RoomsAreBoundedPerAccountAndGuessingCodesIsCounted) {
  Limits limits;
  limits.roomsPerAccount = 2;
  limits.roomMissesPerHour = 3;
  Harness h(GetParam(), limits);
  h.addAccount("amal", "a");
  h.addAccount("eve", "e");
  const std::string amal = h.signIn("amal", "a");
  const std::string eve = h.signIn("eve", "e");
  auto create = [&] { return h.client().post("/api/rooms/create", {{"kind", "free"}, {"exerciseId", "e"}}, amal); };
  const std::string code = create().body["room"]["code"];
  EXPECT_EQ(create().status, 200);
  const Answer third = create();
  EXPECT_EQ(third.status, 429);
  EXPECT_EQ(third.body["code"], "throttled");

  struct Step {
    const char* path;
    std::string code;
    int status;
  };
  const Step steps[] = {
      {"join", "ZZZZZ", 404}, {"poll", code, 403}, {"start", "YYYYY", 404},
      {"join", code, 429},  // the right code, after three misses
      {"poll", "XXXXX", 429},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.path) + " " + s.code);
    const Answer a = h.client().post(std::string("/api/rooms/") + s.path, {{"code", s.code}, {"inSeconds", 1}}, eve);
    EXPECT_EQ(a.status, s.status) << a.text;
  }
  h.advance(3'600'000);
  EXPECT_EQ(h.client().post("/api/rooms/join", {{"code", code}}, eve).status, 200);

  // A room its last member left is closed, and so is one nobody polled for a day.
  h.client().post("/api/rooms/leave", {{"code", code}}, eve);
  h.client().post("/api/rooms/leave", {{"code", code}}, amal);
  EXPECT_FALSE(h.store().room(code));
  EXPECT_EQ(create().status, 200);  // a place came free
  ASSERT_EQ(h.store().dump("rooms").size(), 2u);
  h.advance(86'400'000 + 600'000);
  h.client().get("/download");
  EXPECT_TRUE(h.store().dump("rooms").empty());
}

TEST_P(AttackTest, NothingAClientSendsForgesALogLine) {
  Harness h(GetParam());
  h.client().get("/nowhere%0A2027-01-01T00:00:00.000Z%20203.0.113.1%20GET%20/admin%20200%1B[2J");
  const auto log = h.logOfAtLeast(1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].find('\n'), std::string::npos);
  EXPECT_EQ(log[0].find('\x1b'), std::string::npos);
  EXPECT_NE(log[0].find("/nowhere\\x0a2027"), std::string::npos) << log[0];
}

TEST_P(AttackTest, NoLinkInTheReleaseFolderIsFollowed) {
  namespace fs = std::filesystem;
  Harness h(GetParam());
  const fs::path outside = fs::path(h.folder()) / "private.key";
  std::ofstream(outside) << "secret";
  std::ofstream(fs::path(h.releases()) / "plain.bin") << "bytes";
  auto release = [&](const char* file) {
    std::ofstream(fs::path(h.releases()) / "release.json")
        << Json{{"version", "1.0"}, {"files", {{"linux-x86_64", file}}}}.dump();
  };
  fs::create_symlink(outside, fs::path(h.releases()) / "linked.bin");
  release("plain.bin");
  EXPECT_EQ(h.client().get("/dl/plain.bin").text, "bytes");
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* path;
  };
  const Case cases[] = {
      {"a release naming a link", [&] { release("linked.bin"); }, "/dl/linked.bin"},
      {"a link not named", [&] { release("plain.bin"); }, "/dl/linked.bin"},
      {"a release file that is a link", [&] {
         fs::rename(fs::path(h.releases()) / "release.json", fs::path(h.folder()) / "release.json");
         fs::create_symlink(fs::path(h.folder()) / "release.json", fs::path(h.releases()) / "release.json");
       }, "/dl/plain.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const Answer a = h.client().get(c.path);
    EXPECT_EQ(a.status, 404);
    EXPECT_EQ(a.text.find("secret"), std::string::npos);
  }
  EXPECT_EQ(h.client().get("/api/version").status, 404);
}

TEST_P(AttackTest, JsonDeeperThanThirtyTwoIsRefused) {
  Harness h(GetParam());
  auto nested = [](int depth, char open, char close) {
    std::string inner = open == '[' ? "1" : "{}";
    if (open == '{') --depth;
    std::string text = inner;
    for (int i = 0; i < depth; ++i) text = (open == '[' ? "[" + text : R"({"a":)" + text) + close;
    return text;
  };
  struct Case {
    const char* name;
    std::string body;
    const char* code;
  };
  const Case cases[] = {
      {"arrays 32 deep", nested(32, '[', ']'), "bad_request"},
      {"arrays 33 deep", nested(33, '[', ']'), "bad_json"},
      {"objects 32 deep", nested(32, '{', '}'), "bad_request"},
      {"objects 33 deep", nested(33, '{', '}'), "bad_json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(h.client().postText("/api/auth/login", c.body).body.value("code", ""), c.code);
  }
}

}  // namespace
}  // namespace ludara::server::testing
