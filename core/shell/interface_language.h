#pragma once

namespace ludara::shell {

// Has the toolkit speak the interface's language: its own words (the file chooser's buttons and
// labels, the web view's menus) come from their installed Arabic translations, and its dialogs
// are laid out right to left. Call before GTK starts; it replaces GTK's own locale set-up.
void useInterfaceLanguage();

}  // namespace ludara::shell
