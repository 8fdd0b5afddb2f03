/*
 * Shows files and addresses by starting system programs through the launcher. Revealing a file
 * tries the file manager over D-Bus first and falls back to opening the parent folder.
 */
#include "core/platform/linux/linux_desktop.h"

#include <vector>

namespace ludara::platform {

std::string fileUri(const std::filesystem::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // Unsigned, because a negative char would give `c >> 4` a negative index into the digits.
  for (unsigned char c : file.string()) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      // A space, byte 0x20, becomes %20: high half first, then low.
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  return uri;
}

bool LinuxDesktop::revealFile(const std::filesystem::path& file) {
  // The URI is percent-encoded, so it cannot close the quoted text of the argument list.
  const std::vector<std::string> showItems = {
      "gdbus", "call", "--session",
      "--dest", "org.freedesktop.FileManager1",
      "--object-path", "/org/freedesktop/FileManager1",
      "--method", "org.freedesktop.FileManager1.ShowItems",
      "['" + fileUri(file) + "']", ""};
  const std::vector<std::string> openFolder = {"xdg-open", file.parent_path().string()};
  // The callback may run after this call has returned, so it captures the launcher and a copy of
  // the command, not `this`.
  Launcher& launcher = m_launcher;
  bool started = launcher.start(showItems, [&launcher, openFolder](bool shown) {
    if (!shown) launcher.start(openFolder);
  });
  // Covers a gdbus that cannot be started; the callback covers one that starts but fails.
  return started || launcher.start(openFolder);
}

bool LinuxDesktop::openAddress(const std::string& url) {
  return m_launcher.start({"xdg-open", url});
}

Desktop& systemDesktop() {
  static LinuxDesktop desktop(systemLauncher());
  return desktop;
}

}  // namespace ludara::platform
