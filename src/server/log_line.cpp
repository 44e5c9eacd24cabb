/*
 * Builds one line of key=value fields, starting with the event; each With appends to the same text
 * and returns the line for chaining. Values that could blur where a field ends are quoted and
 * escaped, so a line break in a value cannot split the line.
 */
#include "server/log_line.h"

#include <algorithm>
#include <stdexcept>

namespace vingurkas::server {
namespace {

// Field names are the program's own: lower-case words joined by underscores.
void CheckField(std::string_view field) {
  if (field.empty() || !std::all_of(field.begin(), field.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; })) {
    throw std::invalid_argument("not a log field name: " + std::string(field));
  }
}

bool NeedsQuotes(std::string_view value) {
  return value.empty() || std::any_of(value.begin(), value.end(), [](char c) {
           // Unsigned, or the bytes of UTF-8 text could turn negative and count as control
           // characters.
           const auto byte = static_cast<unsigned char>(c);
           return byte <= ' ' || byte == 0x7f || c == '"' || c == '=' || c == '\\';
         });
}

}  // namespace

LogLine::LogLine(std::string_view event) { With("event", event); }

LogLine& LogLine::With(std::string_view field, std::string_view value) {
  CheckField(field);
  if (!text_.empty()) text_ += ' ';
  text_ += field;
  text_ += '=';
  if (!NeedsQuotes(value)) {
    text_ += value;
    return *this;
  }
  text_ += '"';
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text_ += '\\';
      text_ += c;
    } else if (byte < ' ' || byte == 0x7f) {
      constexpr char kHex[] = "0123456789abcdef";
      text_ += "\\x";
      // High half, then low: a newline, 0x0a, becomes \x0a.
      text_ += kHex[byte >> 4];
      text_ += kHex[byte & 15];
    } else {
      text_ += c;
    }
  }
  text_ += '"';
  return *this;
}

LogLine& LogLine::With(std::string_view field, std::int64_t value) { return With(field, std::to_string(value)); }

}  // namespace vingurkas::server
