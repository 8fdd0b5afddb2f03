/*
 * Puts files on disk so that a reader finds the old content or the whole new one. replaceFile
 * writes to a hidden part file beside the target, syncs and closes it, then renames it over the
 * final name. ensureOwnFolder creates a folder and leaves the verdict to isOwnFolder. Failures
 * come back as false.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>

#include "core/platform/files.h"

namespace ludara::platform {
namespace {

namespace fs = std::filesystem;

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may accept only part of the bytes; the rest goes out on the next pass.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string hiddenPartName(std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::uint64_t tag = (std::uint64_t{random()} << 32) ^ random();
  std::string part = "." + std::string(name) + ".";
  // Sixteen hex digits of four bits each use up the 64-bit tag.
  for (int i = 0; i < 16; ++i, tag >>= 4) part += kHex[tag & 0xF];
  return part + ".part";
}

}  // namespace

bool isOwnFolder(const fs::path& folder) {
  struct stat info {};
  // lstat does not follow a symbolic link, so a link to a folder is refused.
  if (::lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool ensureOwnFolder(const fs::path& folder) {
  std::error_code ec;
  if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
  if (ec) return false;
  // Private from the start, rather than made private after a moment of being open to others.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // A folder that already existed must pass the same test.
  return isOwnFolder(folder);
}

bool replaceFile(const fs::path& folder, std::string_view name, std::string_view bytes) {
  const fs::path part = folder / hiddenPartName(name);
  // 0666 leaves the file's permissions to the user's umask, like any ordinary new file.
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
  // close comes first in the expression so that it runs even after a failed write.
  written = (::close(fd) == 0) && written;
  if (written && ::rename(part.c_str(), (folder / name).c_str()) == 0) return true;
  ::unlink(part.c_str());
  return false;
}

}  // namespace ludara::platform
