#include <cstdlib>

#include "core/platform/files.h"

namespace ludara::platform {

// Linux has no per-user temporary folder of its own beyond what TMPDIR names.
std::filesystem::path userTempDir() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  return "/tmp";
}

}  // namespace ludara::platform
