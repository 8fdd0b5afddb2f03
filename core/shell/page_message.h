#pragma once
#include <jsc/jsc.h>

#include <string>
#include <variant>

#include "core/bridge/json_limits.h"

namespace ludara::shell {

// Reads one command message as the page's transport posts it: the JSON text of {command, args}.
// Anything else is refused without being converted, and a text too long to be a command is
// refused by its length alone: the web view's own conversion of a large value runs on the main
// thread and would hold the window for as long as it takes. Every message gets an answer, so
// the refusal says what arrived instead.
std::variant<CommandMessage, std::string> readPageMessage(JSCValue* message);

}  // namespace ludara::shell
