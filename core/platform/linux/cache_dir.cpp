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

}  // namespace

// The XDG base directory rule: XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
std::filesystem::path userCacheDir() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && *cache == '/') return cache;
  return homeDir() / ".cache";
}

}  // namespace ludara::platform
