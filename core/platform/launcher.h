#pragma once
#include <functional>
#include <string>
#include <vector>

namespace ludara::platform {

// Starts system programs for the desktop commands. Programs are started from an argument list,
// never through a shell, so no part of an argument is ever read as a command.
class Launcher {
 public:
  // Called once the program has ended, on some other thread, with whether it exited with
  // status 0.
  using OnExit = std::function<void(bool succeeded)>;

  virtual ~Launcher() = default;

  // Starts argv[0], looked up on the search path, with argv[1..] as its arguments, and returns
  // without waiting for it. False when the program could not be started.
  virtual bool start(const std::vector<std::string>& argv, OnExit onExit = {}) = 0;
};

// The launcher that really starts programs.
Launcher& systemLauncher();

}  // namespace ludara::platform
