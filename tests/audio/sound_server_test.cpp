// Asking the sound server whether it is there, without one: nothing at the address, and a socket
// that accepts but never speaks.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/audio/devices/sound_server.h"

namespace ludara::audio {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A unix socket that takes connections into its backlog and never answers them.
class MuteServer {
 public:
  explicit MuteServer(const std::filesystem::path& path) : m_path(path) {
    m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_fd, 4) != 0) {
      ADD_FAILURE() << "cannot listen on " << path;
    }
  }
  ~MuteServer() {
    ::close(m_fd);
    std::filesystem::remove(m_path);
  }

 private:
  std::filesystem::path m_path;
  int m_fd = -1;
};

TEST(SoundServer, IsNotThereWhenNothingAnswersInTime) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("ludara-pulse-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  MuteServer mute(folder / "mute");
  struct Case {
    const char* name;
    std::string server;
    std::chrono::milliseconds atLeast;
  };
  const Case cases[] = {
      {"no socket at the address", "unix:" + (folder / "none").string(), 0ms},
      {"a socket that never answers", "unix:" + (folder / "mute").string(), 300ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::setenv("PULSE_SERVER", c.server.c_str(), 1);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(soundServerAnswers(300ms));
    const auto took = Clock::now() - start;
    EXPECT_GE(took, c.atLeast);
    EXPECT_LT(took, 5s) << "the limit holds";
  }
  ::unsetenv("PULSE_SERVER");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ludara::audio
