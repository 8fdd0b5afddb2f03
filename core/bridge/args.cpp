/*
 * Turns the JSON arguments of a command into typed values or refuses them with an ArgError that
 * names the command and the argument. Readers fetch a value, usually through require(), and pass
 * it to a helper; the number helpers return empty with a reason in `why`, so that the caller can
 * add the exact place before calling refuse(). Records may be lists or objects, and checkRecord()
 * has to accept one before fieldOf() looks into it.
 */
#include "core/bridge/args.h"

#include <cmath>
#include <limits>

namespace ludara {
namespace {

// Numbers are quoted with their value, as in "the number 3.5"; strings, lists and objects are
// named by type only, which keeps their contents out of the message.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    case Json::value_t::discarded: return "nothing";
    default: return "the number " + value.dump();
  }
}

// Reads a whole number within [lo, hi]; an empty optional says why not in `why`.
std::optional<std::int64_t> wholeNumber(const Json& value, std::int64_t lo, std::int64_t hi,
                                        std::string& why) {
  if (!value.is_number()) {
    why = "expected a whole number, got " + describe(value);
    return std::nullopt;
  }
  // One type for both signed and unsigned input, so that 18446744073709551615 compares as too
  // large instead of wrapping to −1.
  long double n = 0;
  // Must be asked first: is_number_integer() is true for unsigned values as well, and reading a
  // large one as signed would wrap.
  if (value.is_number_unsigned()) {
    n = static_cast<long double>(value.get<std::uint64_t>());
  } else if (value.is_number_integer()) {
    n = static_cast<long double>(value.get<std::int64_t>());
  } else {
    double d = value.get<double>();
    // A float with a whole value passes, so 3.0 is read as 3 while 3.5 is refused. Infinity equals
    // its own floor, hence the separate test for it.
    if (!std::isfinite(d) || d != std::floor(d)) {
      why = "expected a whole number, got " + describe(value) + " with a fractional part";
      return std::nullopt;
    }
    n = d;
  }
  // Both ends are allowed. The check must precede the cast, since converting a floating value that
  // does not fit the integer type is undefined.
  if (n < lo || n > hi) {
    why = "the number " + value.dump() + " is outside " + std::to_string(lo) + " to " +
          std::to_string(hi);
    return std::nullopt;
  }
  return static_cast<std::int64_t>(n);
}

std::optional<double> anyNumber(const Json& value, std::string& why) {
  if (!value.is_number()) {
    why = "expected a number, got " + describe(value);
    return std::nullopt;
  }
  // Integers are accepted too; beyond 2^53 they may be rounded to the nearest double.
  return value.get<double>();
}

// A record argument comes as an object with named fields or as a list of its values in order.
const Json* fieldOf(const Json& record, std::size_t index, const char* name) {
  // The index is not checked here: reading past the end of a const list is undefined, so
  // checkRecord() must have confirmed the length.
  if (record.is_array()) return &record[index];
  // Null means that the field is absent, which callers refuse as missing. Fields with other names
  // are ignored.
  auto it = record.find(name);
  return it == record.end() ? nullptr : &*it;
}

}  // namespace

Args::Args(std::string command, const Json& object) : m_command(std::move(command)), m_object(object) {}

// Does not return. Callers rely on that: they use the value right after the check, and require()
// has no return after its call.
void Args::refuse(std::string_view key, std::string_view reason) const {
  throw ArgError("invalid argument `" + std::string(key) + "` for command `" + m_command +
                 "`: " + std::string(reason));
}

const Json& Args::require(std::string_view key) const {
  // When the arguments are not an object, every key counts as missing.
  if (m_object.is_object()) {
    auto it = m_object.find(key);
    if (it != m_object.end()) return *it;
  }
  refuse(key, "missing");
}

std::string Args::text(std::string_view key) const {
  const Json& v = require(key);
  if (!v.is_string()) refuse(key, "expected a string, got " + describe(v));
  return v.get<std::string>();
}

std::optional<std::string> Args::optionalText(std::string_view key) const {
  // No object, no such key and an explicit null all mean "not given"; any other type but a string
  // is still refused.
  if (!m_object.is_object()) return std::nullopt;
  auto it = m_object.find(key);
  if (it == m_object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) refuse(key, "expected a string or null, got " + describe(*it));
  return it->get<std::string>();
}

std::int32_t Args::int32(std::string_view key) const {
  std::string why;
  // The limits are those of the result type, so the cast below loses nothing.
  auto n = wholeNumber(require(key), std::numeric_limits<std::int32_t>::min(),
                       std::numeric_limits<std::int32_t>::max(), why);
  if (!n) refuse(key, why);
  return static_cast<std::int32_t>(*n);
}

std::uint32_t Args::uint32(std::string_view key) const {
  return uint32Within(key, 0, std::numeric_limits<std::uint32_t>::max());
}

std::uint32_t Args::uint32Within(std::string_view key, std::uint32_t lo, std::uint32_t hi) const {
  std::string why;
  auto n = wholeNumber(require(key), lo, hi, why);
  if (!n) refuse(key, why);
  return static_cast<std::uint32_t>(*n);
}

float Args::float32(std::string_view key) const { return static_cast<float>(float64(key)); }

double Args::float64(std::string_view key) const {
  std::string why;
  auto n = anyNumber(require(key), why);
  if (!n) refuse(key, why);
  return *n;
}

// Hands out a copy with no type check, so a null that is present passes.
Json Args::json(std::string_view key) const { return require(key); }

void Args::checkRecord(std::string_view where, const Json& record, std::size_t fieldCount) const {
  // A list must have exactly the expected length, because its values are known only by position.
  // An object passes whatever its fields are; a missing one shows up when fieldOf() looks for it.
  if (record.is_array() && record.size() != fieldCount) {
    refuse(where, "expected a list of " + std::to_string(fieldCount) + " values, got " +
                      std::to_string(record.size()));
  }
  if (!record.is_array() && !record.is_object()) {
    refuse(where, "expected an object or a list, got " + describe(record));
  }
}

// All or nothing: the first bad note throws, and no partial list is returned.
std::vector<MelodyNoteArg> Args::melodyNotes(std::string_view key, std::size_t maxNotes) const {
  const Json& list = require(key);
  if (!list.is_array()) refuse(key, "expected a list of notes, got " + describe(list));
  // Checked before the reserve, so an overlong list is refused without allocating for it.
  if (list.size() > maxNotes) {
    refuse(key, "expected at most " + std::to_string(maxNotes) + " notes, got " +
                    std::to_string(list.size()));
  }
  static constexpr std::array<const char*, 3> fields{"qIndex", "atMillis", "millis"};
  std::vector<MelodyNoteArg> notes;
  notes.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& note = list[i];
    // A bad duration in the third note is reported at the key followed by "[2].millis".
    std::string where = std::string(key) + "[" + std::to_string(i) + "]";
    checkRecord(where, note, fields.size());
    std::array<std::int64_t, 3> got{};
    for (std::size_t f = 0; f < fields.size(); ++f) {
      const Json* value = fieldOf(note, f, fields[f]);
      std::string fieldWhere = where + "." + fields[f];
      if (!value) refuse(fieldWhere, "missing");
      std::string why;
      // The first field may be negative, within 32 signed bits; the two times run from 0 to
      // 4294967295. The 64-bit array holds both ranges, and the casts below are exact.
      auto n = f == 0 ? wholeNumber(*value, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max(), why)
                      : wholeNumber(*value, 0, std::numeric_limits<std::uint32_t>::max(), why);
      if (!n) refuse(fieldWhere, why);
      got[f] = *n;
    }
    notes.push_back({static_cast<std::int32_t>(got[0]), static_cast<std::uint32_t>(got[1]),
                     static_cast<std::uint32_t>(got[2])});
  }
  return notes;
}

// The order of `fields` is both the order expected of a list and the order of the returned values,
// whichever form the record came in.
std::array<double, 4> Args::record4(std::string_view key,
                                    const std::array<const char*, 4>& fields) const {
  const Json& record = require(key);
  checkRecord(key, record, fields.size());
  std::array<double, 4> out{};
  for (std::size_t f = 0; f < fields.size(); ++f) {
    const Json* value = fieldOf(record, f, fields[f]);
    std::string where = std::string(key) + "." + fields[f];
    if (!value) refuse(where, "missing");
    std::string why;
    auto n = anyNumber(*value, why);
    if (!n) refuse(where, why);
    out[f] = *n;
  }
  return out;
}

Quality Args::quality(std::string_view key) const {
  // The values are passed on by position, so the order of these names decides which member each
  // one fills.
  auto v = record4(key, {"luminance", "handScale", "detectionRate", "fps"});
  return {v[0], v[1], v[2], v[3]};
}

MicQuality Args::micQuality(std::string_view key) const {
  // Here too the order of the names fixes both the list form and the members filled.
  auto v = record4(key, {"snrDb", "dropoutRate", "medianConf", "silentShare"});
  return {v[0], v[1], v[2], v[3]};
}

}  // namespace ludara
