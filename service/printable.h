#pragma once
#include <string>
#include <string_view>

namespace ludara::server {

// Text from outside made safe to write on one line of a log or a terminal: control characters
// (C0, DEL, C1), the marks that reorder text on a terminal (bidirectional overrides and
// isolates) and bytes that are not UTF-8 are written as escapes ("\x0a", "\u202e"), and the
// backslash as "\\", so no input can forge a line, move the cursor or hide what follows.
// Letters of any script stay as they are.
std::string printable(std::string_view text);

// Text from outside made safe inside HTML, in an element or a quoted attribute.
std::string escapeHtml(std::string_view text);

}  // namespace ludara::server
