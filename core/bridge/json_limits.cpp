/*
 * Guards the way in for JSON text from outside the process. A command message passes a size check,
 * then a linear scan of its nesting, then the parser, then a check of its shape, so the cheap
 * refusals come before a tree is built.
 */
#include "core/bridge/json_limits.h"

namespace ludara {
namespace {

// Counts brackets outside strings only. On text that is not JSON the count may be off, but
// such text is refused by the parser anyway.
bool nestsWithin(std::string_view text, std::size_t maxDepth) {
  std::size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        // The character after a backslash is skipped, so the quote in `\"` does not end the
        // string.
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 2, `[[]]` passes and `[[[` is refused at its third bracket.
      if (++depth > maxDepth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // `depth` is unsigned: without the test above, a stray closing bracket would wrap it round.
      --depth;
    }
  }
  return true;
}

}  // namespace

std::optional<Json> parseOutsideJson(std::string_view text) {
  if (!nestsWithin(text, kMaxJsonDepth)) return std::nullopt;
  // With exceptions turned off, a syntax error yields a discarded value.
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::variant<CommandMessage, std::string> readCommandMessage(std::string_view text) {
  if (text.size() > kMaxCommandMessageBytes) {
    return "a command message is at most " + std::to_string(kMaxCommandMessageBytes) +
           " bytes of JSON, got " + std::to_string(text.size());
  }
  std::optional<Json> parsed = parseOutsideJson(text);
  const std::string shape = "a command message is {command, args} in JSON nested at most " +
                            std::to_string(kMaxJsonDepth) + " levels deep";
  if (!parsed || !parsed->is_object()) return shape;
  const auto name = parsed->find("command");
  if (name == parsed->end() || !name->is_string()) return shape;
  const auto args = parsed->find("args");
  return CommandMessage{name->get<std::string>(),
                        args == parsed->end() ? Json::object() : std::move(*args)};
}

}  // namespace ludara
