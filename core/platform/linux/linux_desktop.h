#pragma once
#include "core/platform/desktop.h"
#include "core/platform/launcher.h"

namespace ludara::platform {

// Reveals a file through the freedesktop FileManager1 interface on the session bus, the way
// file managers offer "show in folder"; when no file manager answers there, opens the folder
// with the desktop's default handler. Addresses open with xdg-open.
class LinuxDesktop : public Desktop {
 public:
  explicit LinuxDesktop(Launcher& launcher) : m_launcher(launcher) {}

  bool revealFile(const std::filesystem::path& file) override;
  bool openAddress(const std::string& url) override;

 private:
  Launcher& m_launcher;
};

// A file: URI for an absolute path, with every byte outside the unreserved set and "/"
// percent-encoded.
std::string fileUri(const std::filesystem::path& file);

}  // namespace ludara::platform
