#include "core/shell/interface_language.h"

#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <string>

namespace ludara::shell {
namespace {

// GTK's own words and layout as its dialogs will show them; whatever language the session that
// runs the test has, the toolkit speaks Arabic afterwards.
TEST(InterfaceLanguage, GivesTheToolkitItsArabicWordsAndRightToLeft) {
  useInterfaceLanguage();
  const std::string cancel = g_dgettext("gtk30", "_Cancel");
  EXPECT_NE(cancel, "_Cancel");
  EXPECT_TRUE(g_utf8_validate(cancel.c_str(), -1, nullptr));
  EXPECT_EQ(g_unichar_get_script(g_utf8_get_char(cancel.c_str())),
            G_UNICODE_SCRIPT_ARABIC)
      << cancel;
  EXPECT_EQ(gtk_get_locale_direction(), GTK_TEXT_DIR_RTL);
  EXPECT_EQ(gtk_widget_get_default_direction(), GTK_TEXT_DIR_RTL);
}

}  // namespace
}  // namespace ludara::shell
