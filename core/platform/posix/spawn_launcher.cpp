#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "core/platform/launcher.h"

extern char** environ;

namespace ludara::platform {
namespace {

class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&m_attr);
    // The child starts with no blocked signals and the default SIGPIPE handling, whatever this
    // process chose for itself, in its own process group so that terminal signals meant for
    // us do not reach it.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&m_attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&m_attr, &defaults);
    posix_spawnattr_setpgroup(&m_attr, 0);
    posix_spawnattr_setflags(&m_attr,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&m_attr); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  const posix_spawnattr_t* get() const { return &m_attr; }

 private:
  posix_spawnattr_t m_attr;
};

bool waitForExit(pid_t pid) {
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid, &status, 0);
  } while (got < 0 && errno == EINTR);
  return got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class SpawnLauncher : public Launcher {
 public:
  bool start(const std::vector<std::string>& argv, OnExit onExit) override {
    if (argv.empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    SpawnAttributes attributes;
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, attributes.get(), args.data(), environ) != 0) {
      return false;
    }
    // Someone has to collect the child's exit status, or it stays behind as a zombie.
    try {
      std::thread([pid, onExit = std::move(onExit)] {
        bool succeeded = waitForExit(pid);
        if (onExit) onExit(succeeded);
      }).detach();
    } catch (const std::system_error&) {
      // The program runs all the same; only its exit goes unobserved.
    }
    return true;
  }
};

}  // namespace

Launcher& systemLauncher() {
  static SpawnLauncher launcher;
  return launcher;
}

}  // namespace ludara::platform
