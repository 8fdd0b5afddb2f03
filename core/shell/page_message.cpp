#include "core/shell/page_message.h"

#include <string_view>

namespace ludara::shell {
namespace {

const char* kindOf(JSCValue* value) {
  if (jsc_value_is_undefined(value)) return "undefined";
  if (jsc_value_is_null(value)) return "null";
  if (jsc_value_is_boolean(value)) return "a boolean";
  if (jsc_value_is_number(value)) return "a number";
  if (jsc_value_is_array(value)) return "a list";
  if (jsc_value_is_function(value)) return "a function";
  if (jsc_value_is_object(value)) return "an object";
  return "a value JSON cannot carry";
}

// The text's length in UTF-16 units, read without copying the text out of the script engine.
// No UTF-16 unit takes fewer than one byte of UTF-8, so this never exceeds the text's bytes.
double textUnits(JSCValue* text) {
  JSCValue* length = jsc_value_object_get_property(text, "length");
  const double units = jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
  g_object_unref(length);
  return units;
}

}  // namespace

std::variant<CommandMessage, std::string> readPageMessage(JSCValue* message) {
  if (!jsc_value_is_string(message)) {
    return std::string("a command message is the JSON text of {command, args}, got ") + kindOf(message);
  }
  const double units = textUnits(message);
  if (units > static_cast<double>(kMaxCommandMessageBytes)) {
    return "a command message is at most " + std::to_string(kMaxCommandMessageBytes) +
           " bytes of JSON, got more than " + std::to_string(static_cast<unsigned long long>(units));
  }
  GBytes* bytes = jsc_value_to_string_as_bytes(message);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  auto read = readCommandMessage(std::string_view(data ? data : "", size));
  g_bytes_unref(bytes);
  return read;
}

}  // namespace ludara::shell
