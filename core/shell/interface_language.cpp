#include "core/shell/interface_language.h"

#include <gtk/gtk.h>

#include <clocale>
#include <cstring>

namespace ludara::shell {

void useInterfaceLanguage() {
  g_setenv("LANGUAGE", "ar", TRUE);
  gtk_disable_setlocale();
  std::setlocale(LC_ALL, "");
  // Translations are ignored under the plain C locale, which is what a session without a
  // language of its own gives; C.UTF-8 changes nothing else that the application relies on.
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  if (messages == nullptr || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0) {
    std::setlocale(LC_MESSAGES, "C.UTF-8");
  }
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
}

}  // namespace ludara::shell
