/*
 * Makes text fit to show: printable escapes control characters, direction marks and bytes that are
 * not UTF-8, and escapeHtml replaces the characters that have meaning in HTML text and quoted
 * attributes.
 */
#include "service/printable.h"

#include <cstdio>

namespace ludara::server {
namespace {

// The length of the UTF-8 sequence at `i` and its code point, or 0 when it is not one.
std::size_t decode(std::string_view s, std::size_t i, char32_t& point) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > s.size()) return 0;
  // The mask drops the length bits of the lead byte: for D8 B3 it is 0x7F >> 2 = 0x1F, leaving
  // 0x18, and the loop then gives 0x18 << 6 | 0x33 = U+0633.
  point = length == 1 ? lead : char32_t(lead & (0x7F >> length));
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    point = (point << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and points beyond Unicode are not UTF-8.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kLeast[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return length;
}

// Besides control codes, these are the invisible marks that change text direction and could make a
// line read in another order than it is stored.
bool hidden(char32_t p) {
  return p < 0x20 || (p >= 0x7F && p <= 0x9F) || (p >= 0x202A && p <= 0x202E) ||
         (p >= 0x2066 && p <= 0x2069) || p == 0x200E || p == 0x200F || p == 0x061C;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char escape[16];
  for (std::size_t i = 0; i < text.size();) {
    char32_t point = 0;
    const std::size_t length = decode(text, i, point);
    if (length == 0) {
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[i]));
      out += escape;
      // Only one byte is skipped, so a valid sequence right after it is still recognised.
      ++i;
      continue;
    }
    // Doubling the backslash keeps escapes unambiguous: a real newline gives \x0a, those four
    // typed characters give \\x0a.
    if (point == '\\') out += "\\\\";
    else if (point < 0x80 && hidden(point)) {
      std::snprintf(escape, sizeof escape, "\\x%02x", unsigned(point));
      out += escape;
    } else if (hidden(point)) {
      std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(point));
      out += escape;
    } else out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace ludara::server
