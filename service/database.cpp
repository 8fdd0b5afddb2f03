/*
 * Turns the text cells of a result row into typed values. NULL becomes an empty string, an empty
 * optional or a DatabaseError, depending on the reader, and an index past the row throws
 * std::out_of_range.
 */
#include <charconv>

#include "service/database.h"

namespace ludara::server {

std::string textAt(const SqlRow& row, std::size_t i) { return row.at(i).value_or(""); }

std::optional<std::int64_t> optionalIntegerAt(const SqlRow& row, std::size_t i) {
  if (!row.at(i)) return std::nullopt;
  const std::string& text = *row[i];
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text: "12a" parses as 12 but stops at the a.
  if (error != std::errc() || end != text.data() + text.size())
    throw DatabaseError("not a whole number: " + text);
  return value;
}

std::int64_t integerAt(const SqlRow& row, std::size_t i) {
  auto value = optionalIntegerAt(row, i);
  if (!value) throw DatabaseError("unexpected NULL");
  return *value;
}

std::optional<double> optionalNumberAt(const SqlRow& row, std::size_t i) {
  if (!row.at(i)) return std::nullopt;
  try {
    return std::stod(*row[i]);
  } catch (const std::exception&) {
    throw DatabaseError("not a number: " + *row[i]);
  }
}

}  // namespace ludara::server
