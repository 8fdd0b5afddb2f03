// Two service processes on one database answer the same room alike.
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "service/secrets.h"
#include "tests/server/harness.h"

// Starts two ludara-service processes on one prepared database and sends the calls of a single
// room to them in turn, so that what one process writes must be read by the other. The accounts
// are stored first and the Store is closed, then both processes start and are waited for, and only
// then do the clients sign in. The room is created through one process, joined and started through
// the other, and finally polled on both to compare the answers. The environment declared here is
// handed to both processes.
extern char** environ;

namespace ludara::server::testing {
namespace {

using ProcessTest = OnEachStore;
INSTANTIATE_TEST_SUITE_P(Stores, ProcessTest, ::testing::ValuesIn(storeKinds()), storeName);

// Lets the system choose a port by binding to port 0, which the zeroed address asks for, and then
// reads the choice back. The socket is closed before returning so that the service can bind the
// port itself.
int freePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  // Needed because `address` still holds port 0 after bind; this fills in the number that was
  // chosen.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// One ludara-service process, stopped with SIGTERM when the test ends.
class ServiceProcess {
 public:
  // Returns once the service answers or the tries run out, so a test can send requests straight
  // after construction.
  ServiceProcess(const std::vector<std::string>& storeOptions) : m_port(freePort()) {
    std::vector<std::string> args = {LUDARA_SERVICE_BINARY, "--cert", pkiFile("test_service.pem"),
                                     "--key", pkiFile("test_service.key"), "--public-url",
                                     "https://service.ludara.test", "--port", std::to_string(m_port)};
    args.insert(args.end(), storeOptions.begin(), storeOptions.end());
    // Holds pointers into the strings of `args`, so `args` must be complete before this is filled
    // and must stay unchanged until the process is spawned. The list ends with a null pointer, as
    // posix_spawn requires.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn returns its error instead of setting errno. The -1 tells the destructor that
    // there is no process to stop.
    if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) m_pid = -1;
    Client client(m_port);
    // Status 0 means no answer at all, so any HTTP status counts as running. A hundred tries with
    // 100 ms between them allow about ten seconds, plus the time of the requests.
    for (int tries = 0; tries < 100 && client.get("/download").status == 0; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ~ServiceProcess() {
    // kill() with 0 or -1 would signal a whole group of processes, the test among them.
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    // Waits for the process to end, so it does not outlive the object or stay behind as a zombie.
    waitpid(m_pid, &status, 0);
  }
  int port() const { return m_port; }

 private:
  int m_port;
  pid_t m_pid = -1;
};

TEST_P(ProcessTest, TwoProcessesAnswerOneRoomAlike) {
  // A writable array, since mkdtemp puts the name it made in place of the X's.
  char pattern[] = "/tmp/ludara-processes-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  std::vector<std::string> storeOptions = {"--db", folder + "/service.db"};
  if (GetParam() == "postgres") storeOptions = {"--postgres", std::getenv("LUDARA_TEST_POSTGRES")};
  {
    // The block closes the Store before the processes open the same database.
    Store store(freshDatabase(GetParam(), folder));
    for (const char* name : {"amal", "badr"})
      store.addAccount({randomHex(8), name, name, "", hashPassword("pw", kTestCost), std::nullopt, false}, 0);
  }
  ServiceProcess first(storeOptions), second(storeOptions);
  Client one(first.port()), two(second.port());
  // A failed sign-in has no credential in its body, so get() throws and the test ends there.
  auto token = [](Client& c, const char* name) {
    return c.post("/api/auth/login", {{"username", name}, {"password", "pw"}}).body["token"]["raw"].get<std::string>();
  };
  const std::string amal = token(one, "amal");
  const std::string badr = token(two, "badr");  // each credential is known to both processes

  const Answer created = one.post("/api/rooms/create", {{"kind", "challenge"}, {"exerciseId", "e"}}, amal);
  ASSERT_EQ(created.status, 200) << created.text;
  const std::string code = created.body["room"]["code"];
  ASSERT_EQ(two.post("/api/rooms/join", {{"code", code}}, badr).status, 200);
  const Answer started = two.post("/api/rooms/start", {{"code", code}, {"inSeconds", 6}}, amal);
  ASSERT_EQ(started.status, 200) << started.text;
  // The values go in through different processes, badr's score through the first and amal's note
  // through the second. The polls below repeat each caller's own values, so both answers should
  // describe the same state.
  one.post("/api/rooms/poll", {{"code", code}, {"score", 70}}, badr);
  two.post("/api/rooms/poll", {{"code", code}, {"qIndex", 140}, {"cents", 3}}, amal);

  const Json fromOne = one.post("/api/rooms/poll", {{"code", code}, {"qIndex", 140}, {"cents", 3}}, amal).body["room"];
  const Json fromTwo = two.post("/api/rooms/poll", {{"code", code}, {"score", 70}}, badr).body["room"];
  // Both processes must give the stored start, the one answered to the host, and not a time each
  // works out for itself.
  EXPECT_EQ(fromOne["startsAt"], started.body["room"]["startsAt"]);
  EXPECT_EQ(fromTwo["startsAt"], fromOne["startsAt"]);
  for (const Json* room : {&fromOne, &fromTwo}) {
    ASSERT_EQ((*room)["members"].size(), 2u);
    EXPECT_EQ((*room)["members"][0]["username"], "amal");
    EXPECT_EQ((*room)["members"][0]["qIndex"], 140);
    EXPECT_EQ((*room)["members"][1]["score"], 70);
    EXPECT_EQ((*room)["members"][1]["present"], true);
  }
  // Depends on who asks, not on which process answers: amal asked the first and badr the second.
  EXPECT_EQ(fromOne["youAreHost"], true);
  EXPECT_EQ(fromTwo["youAreHost"], false);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ludara::server::testing
