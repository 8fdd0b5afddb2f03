#include "core/shell/graphics_environment.h"

#include <EGL/egl.h>
#include <gtk/gtk.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

namespace ludara::shell {
namespace {

// Whatever the user had set is restored for the processes started later.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : m_name(name) {
    if (const char* value = std::getenv(name)) m_value = value;
  }
  void set(const char* value) const { setenv(m_name, value, 1); }
  void clear() const { unsetenv(m_name); }
  void restore() const {
    if (m_value) set(m_value->c_str());
    else clear();
  }

 private:
  const char* m_name;
  std::optional<std::string> m_value;
};

}  // namespace

bool initGtkWithoutGl(int* argc, char*** argv) {
  const SavedVariable gdkGl("GDK_GL");
  const SavedVariable vendorDirs("__EGL_VENDOR_LIBRARY_DIRS");
  // glvnd reads this list before the folders, so it must not name a driver either.
  const SavedVariable vendorFiles("__EGL_VENDOR_LIBRARY_FILENAMES");
  gdkGl.set("disable");
  vendorDirs.set("/nonexistent");
  vendorFiles.clear();
  const bool started = gtk_init_check(argc, argv);
  // glvnd looks for its drivers once, on the first EGL call: make that call while the list is empty.
  eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  for (const SavedVariable* variable : std::array{&gdkGl, &vendorDirs, &vendorFiles}) variable->restore();
  return started;
}

}  // namespace ludara::shell
