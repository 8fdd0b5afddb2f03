#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "core/platform/files.h"

namespace ludara::platform {
namespace {

std::filesystem::path homeDir() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') return home;
  const passwd* entry = ::getpwuid(::geteuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
}

// The XDG base directory rule: the variable when it is an absolute path, else its folder under home.
std::filesystem::path xdgDir(const char* variable, const std::filesystem::path& underHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && *value == '/') return value;
  return homeDir() / underHome;
}

}  // namespace

std::filesystem::path userCacheDir() { return xdgDir("XDG_CACHE_HOME", ".cache"); }

std::filesystem::path userDataDir() { return xdgDir("XDG_DATA_HOME", ".local/share"); }

}  // namespace ludara::platform
