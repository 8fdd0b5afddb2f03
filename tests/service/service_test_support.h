#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/bridge/dispatcher.h"
#include "core/platform/launcher.h"
#include "core/platform/linux/linux_desktop.h"
#include "core/service/service_commands.h"
#include "core/service/service_settings.h"
#include "tests/service/loopback.h"
#include "tests/service/test_server.h"

namespace ludara::testing {

// Records the programs that would have been started instead of starting them. A program
// listed in `missing` cannot be started; one listed in `failing` starts and exits with an error.
class RecordingLauncher : public platform::Launcher {
 public:
  std::vector<std::string> missing;
  std::vector<std::string> failing;

  bool start(const std::vector<std::string>& argv, OnExit onExit) override {
    auto listed = [&](const std::vector<std::string>& names) {
      return std::find(names.begin(), names.end(), argv.at(0)) != names.end();
    };
    {
      std::lock_guard lock(m_mutex);
      m_attempts.push_back(argv);
    }
    if (listed(missing)) return false;
    if (onExit) onExit(!listed(failing));
    return true;
  }

  std::vector<std::vector<std::string>> attempts() const {
    std::lock_guard lock(m_mutex);
    return m_attempts;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::vector<std::string>> m_attempts;
};

inline Outcome invoke(const Dispatcher& d, const std::string& name, const Json& args) {
  std::promise<Outcome> done;
  d.dispatch(name, args, [&](Outcome o) { done.set_value(std::move(o)); });
  return done.get_future().get();
}

// The loopback test service, the service commands wired to a recording desktop, and a fresh
// folder for one test that also serves as the user's cache folder (XDG_CACHE_HOME).
class ServiceTest : public ::testing::Test {
 protected:
  ServiceTest() : m_desktop(m_launcher) {
    service::loopback::usePort(m_server.port());
    service::registerServiceCommands(m_dispatcher, m_desktop);
    const char* previous = std::getenv("XDG_CACHE_HOME");
    if (previous != nullptr) m_previousCache = previous;
    std::string pattern = (std::filesystem::temp_directory_path() / "ludara-svc-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_tmp = pattern;
    ::setenv("XDG_CACHE_HOME", m_tmp.c_str(), 1);
  }
  ~ServiceTest() override {
    if (m_previousCache) {
      ::setenv("XDG_CACHE_HOME", m_previousCache->c_str(), 1);
    } else {
      ::unsetenv("XDG_CACHE_HOME");
    }
    std::filesystem::remove_all(m_tmp);
  }

  Outcome run(const std::string& command, const Json& args) {
    return invoke(m_dispatcher, command, args);
  }
  std::string base() const { return std::string(service::serviceSettings().baseUrl); }

  TestServer m_server;
  RecordingLauncher m_launcher;
  platform::LinuxDesktop m_desktop;
  WorkerPool m_pool{4};
  Dispatcher m_dispatcher{m_pool};
  std::filesystem::path m_tmp;
  std::optional<std::string> m_previousCache;
};

}  // namespace ludara::testing
