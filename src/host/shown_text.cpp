/*
 * Turns raw bytes into printable text one byte at a time; QuotedToken builds on Escaped and adds
 * the quotes and the shortening.
 */
#include "host/shown_text.h"

#include <cstdio>

namespace vingurkas {

namespace {
constexpr std::size_t kLongestShownToken = 40;
constexpr std::size_t kShortenedTokenStart = 32;
}  // namespace

std::string Escaped(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    // Where char is signed, byte 0xE9 would be negative and print as \xffffffe9 instead of \xe9.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte <= 126) {
      shown += c;
    } else if (byte == 0) {
      shown += "\\0";
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      shown += escape;
    }
  }
  return shown;
}

std::string QuotedToken(std::string_view token) {
  // Appended piece by piece: GCC 12 warns of an overlap in a literal plus a temporary.
  std::string shown = "'";
  if (token.size() <= kLongestShownToken) return shown.append(Escaped(token)).append("'");
  // Cut before escaping, so no escape is split: a 41-byte token shows its first 32 bytes and "(41
  // bytes)".
  shown.append(Escaped(token.substr(0, kShortenedTokenStart))).append("...' (");
  return shown.append(std::to_string(token.size())).append(" bytes)");
}

}  // namespace vingurkas
