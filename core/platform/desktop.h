#pragma once
#include <filesystem>
#include <string>

namespace ludara::platform {

// The desktop's own ways of showing things to the student. Both return as soon as the
// system program has been started; false means nothing could be started.
class Desktop {
 public:
  virtual ~Desktop() = default;

  // Shows the file selected in the file manager.
  virtual bool revealFile(const std::filesystem::path& file) = 0;
  // Opens the address in the default browser.
  virtual bool openAddress(const std::string& url) = 0;
};

// The desktop of this platform, starting programs with systemLauncher().
Desktop& systemDesktop();

}  // namespace ludara::platform
