/*
 * Checks how a value posted by the page becomes either a command with its arguments or a refusal
 * text. Each script is evaluated in a JavaScriptCore context, its result goes through
 * readPageMessage, and the returned variant shows which way it went.
 */
#include "core/shell/page_message.h"

#include <gtest/gtest.h>

#include <string>

namespace ludara::shell {
namespace {

// What the page posts, built in a script engine of its own, as the web view hands it over.
class PageMessage : public ::testing::Test {
 protected:
  // The context is created with a reference that the fixture owns and gives back in the
  // destructor, after the test body is done with its values.
  PageMessage() : m_context(jsc_context_new()) {}
  ~PageMessage() override { g_object_unref(m_context); }

  // Evaluation hands over a reference to the result, which is released here once the message is
  // read; the variant returned is held by value. The script must not contain a NUL, since -1 makes
  // the engine look for the end itself.
  std::variant<CommandMessage, std::string> read(const std::string& script) {
    JSCValue* value = jsc_context_evaluate(m_context, script.c_str(), -1);
    auto read = readPageMessage(value);
    g_object_unref(value);
    return read;
  }

  JSCContext* m_context;
};

TEST_F(PageMessage, TakesOnlyTheJsonTextOfACommand) {
  // Spliced into both the scripts and the expected refusals, so a changed limit moves them
  // together.
  const std::string limit = std::to_string(kMaxCommandMessageBytes);
  struct Case {
    const char* name;
    std::string script;
    std::string refusal;  // empty when the message is read
  };
  // What counts is the type of the posted value: an object with the right fields is refused
  // because it is not text. The last case is text, but without JSON inside.
  const Case cases[] = {
      {"the transport's text", R"('{"command":"play_tone","args":{"qIndex":120,"millis":300}}')", ""},
      {"a text at the size limit", "'{\"command\":\"x\",\"args\":{\"v\":\"' + 'x'.repeat(" + limit +
                                       " - 32) + '\"}}'", ""},
      {"an object", R"(({command: 'play_tone', args: {qIndex: 120}}))",
       "a command message is the JSON text of {command, args}, got an object"},
      {"a list", "[1, 2]", "a command message is the JSON text of {command, args}, got a list"},
      {"a function", "(() => 1)", "a command message is the JSON text of {command, args}, got a function"},
      {"a symbol", "Symbol('q')", "a command message is the JSON text of {command, args}, got a value JSON cannot carry"},
      {"a number", "42", "a command message is the JSON text of {command, args}, got a number"},
      {"undefined", "undefined", "a command message is the JSON text of {command, args}, got undefined"},
      {"null", "null", "a command message is the JSON text of {command, args}, got null"},
      {"a text one byte over the limit", "'x'.repeat(" + limit + " + 1)",
       "a command message is at most " + limit + " bytes of JSON, got more than " +
           std::to_string(kMaxCommandMessageBytes + 1)},
      {"a text of 20 million characters", "'x'.repeat(20e6)",
       "a command message is at most " + limit + " bytes of JSON, got more than 20000000"},
      {"a text that is not JSON", "'play_tone'",
       "a command message is {command, args} in JSON nested at most 256 levels deep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = read(c.script);
    if (c.refusal.empty()) {
      // The variant has two alternatives, so when this check fails the refusal text is there to
      // print.
      ASSERT_TRUE(std::holds_alternative<CommandMessage>(got)) << std::get<std::string>(got);
    } else {
      // Ends the test before the next line, where get would throw on a message that was accepted
      // by mistake.
      ASSERT_TRUE(std::holds_alternative<std::string>(got));
      EXPECT_EQ(std::get<std::string>(got), c.refusal);
    }
  }
}

TEST_F(PageMessage, ReadsTheCommandAndItsArguments) {
  auto got = read(R"('{"command":"play_tone","args":{"qIndex":120,"name":"\u0644\u0648"}}')");
  ASSERT_TRUE(std::holds_alternative<CommandMessage>(got));
  const auto& [command, args] = std::get<CommandMessage>(got);
  EXPECT_EQ(command, "play_tone");
  EXPECT_EQ(args.dump(), R"({"qIndex":120,"name":"لو"})");
}

}  // namespace
}  // namespace ludara::shell
