/*
 * Checks the limits put on JSON that comes from outside: nesting depth, message size and the shape
 * of a command message. `parseOutsideJson` gives an empty optional on refusal, while
 * `readCommandMessage` gives either the message or the text of the refusal. The small builders
 * make texts of an exact depth, so that cases can sit right at the limit of 256 levels and one
 * past it.
 */
#include "core/bridge/json_limits.h"

#include <gtest/gtest.h>

namespace ludara {
namespace {

// Depths add up when `inner` is nested too: 200 lists around 57 objects make 257 levels, one too
// many.
std::string nested(std::size_t depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

// {"a":{"a":…{}…}}, `depth` objects deep.
std::string objects(std::size_t depth) {
  // The loop starts at 1 because the innermost {} is a level itself: depth 3 gives two opening
  // keys, {} and two closing braces. `depth` must be at least 1, since `depth - 1` would wrap
  // around at 0.
  std::string text;
  for (std::size_t i = 1; i < depth; ++i) text += R"({"a":)";
  return text + "{}" + std::string(depth - 1, '}');
}

// `args` goes in as raw JSON. The enclosing object is one level, so arguments may nest 255 deep,
// not 256.
std::string message(std::string_view args) {
  return R"({"command":"play_tone","args":)" + std::string(args) + "}";
}

TEST(OutsideJson, RefusesNestingDeeperThanTheWriterCanFollow) {
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {"at the limit", nested(256), true},
      {"one level more", nested(257), false},
      {"objects at the limit", objects(256), true},
      {"objects one level more", objects(257), false},
      {"lists and objects together", nested(200, objects(57)), false},
      {"200 KB of brackets", nested(100000), false},
      {"unclosed brackets past the limit", std::string(300, '['), false},
      {"brackets inside a text do not nest", "\"" + std::string(1000, '[') + "\"", true},
      {"an escaped quote does not end the text", "[\"\\\"" + std::string(1000, '{') + "\"]", true},
      {"an escaped backslash does end it", "[\"\\\\\"," + nested(300) + "]", false},
      {"closing brackets before opening ones", "]]]" + nested(256), false},
      {"white space around", " \n" + nested(3) + "\t", true},
      {"two values", "[] []", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Json> parsed = parseOutsideJson(c.text);
    EXPECT_EQ(parsed.has_value(), c.accepted);
    if (parsed) {
      // Writing the value out again shows that the writer copes with the depth that was accepted.
      EXPECT_FALSE(parsed->dump().empty());
    }
  }
}

TEST(CommandMessage, ReadsTheCommandOrSaysWhyNot) {
  const std::string shape = "a command message is {command, args} in JSON nested at most 256 levels deep";
  // 39 is the length of everything around the x's: 31 characters from `message` and 8 from
  // {"v":""}. The assertion below catches a change to either.
  const std::string atSizeLimit = message(R"({"v":")" + std::string(kMaxCommandMessageBytes - 39, 'x') + "\"}");
  ASSERT_EQ(atSizeLimit.size(), kMaxCommandMessageBytes);
  struct Case {
    const char* name;
    std::string text;
    std::string args;  // the arguments read, written out; empty when refused
    std::string refusal;
  };
  // The row over the size limit only adds a trailing space, which is valid JSON, so size alone can
  // cause the refusal. Absent arguments are read as an empty object.
  const Case cases[] = {
      {"arguments", message(R"({"qIndex":138,"millis":200})"), R"({"qIndex":138,"millis":200})", ""},
      {"no arguments", R"({"command":"ready"})", "{}", ""},
      {"arguments nested to the limit", message(nested(255)), nested(255), ""},
      {"arguments nested one level more", message(nested(256)), "", shape},
      {"a megabyte of brackets", message(nested(500000)), "", shape},
      {"at the size limit", atSizeLimit, "", ""},
      {"one byte over the size limit", atSizeLimit + " ", "",
       "a command message is at most 4194304 bytes of JSON, got 4194305"},
      {"command not text", R"({"command":7,"args":{}})", "", shape},
      {"not an object", R"(["play_tone",{}])", "", shape},
      {"not JSON", "{command}", "", shape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = readCommandMessage(c.text);
    if (const auto* refusal = std::get_if<std::string>(&read)) {
      // `refusal` is empty in rows meant to be accepted, so an unexpected refusal fails here and
      // shows its text.
      EXPECT_EQ(*refusal, c.refusal);
      continue;
    }
    EXPECT_TRUE(c.refusal.empty());
    const auto& got = std::get<CommandMessage>(read);
    // The expected name is worked out from the input: the accepted row containing "ready" uses
    // that command, the others `play_tone`.
    EXPECT_EQ(got.command, c.text.find("ready") != std::string::npos ? "ready" : "play_tone");
    if (!c.args.empty()) {
      EXPECT_EQ(got.args.dump(), c.args);
    }
  }
}

}  // namespace
}  // namespace ludara
