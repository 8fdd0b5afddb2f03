#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/bridge/json.h"

namespace ludara {

// Deepest nesting of lists and objects accepted from outside the process. Parsing is iterative,
// but writing a value out (to the page, to the service) recurses once per level, so a hostile
// text of a few hundred kilobytes of brackets would overflow the stack. Nothing the page or the
// service legitimately sends comes near this.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Largest command message from the page, in bytes of JSON text. The biggest legitimate ones are
// the camera assist frame (a JPEG at most 512 pixels wide, under 2 MB of Base64 even at three
// bytes per pixel for a tall 512 × 910 frame) and a contributed take (about 225 KB of pitch
// frames per minute); anything larger is refused before it is parsed on the main thread.
inline constexpr std::size_t kMaxCommandMessageBytes = std::size_t{4} << 20;

// One JSON value from text that came from outside the process, surrounding white space
// allowed; nullopt when it does not parse or nests deeper than kMaxJsonDepth.
std::optional<Json> parseOutsideJson(std::string_view text);

// A command invocation as the page sends it: {command: string, args: any}.
struct CommandMessage {
  std::string command;
  Json args;
};

// Reads one command message, or says why it is refused (too large, too deep, another shape).
std::variant<CommandMessage, std::string> readCommandMessage(std::string_view text);

}  // namespace ludara
