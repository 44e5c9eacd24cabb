/*
 * Judges one parse of the text from both sides. An accepted link goes to LinkFault, which checks
 * each field's bytes, writes the link out and parses that again; a refusal has its message checked
 * instead. The first broken rule comes back as a message, and nullopt means that none was found.
 */
#include "fuzz/join_link_check.h"

#include <algorithm>
#include <exception>

#include "host/shown_text.h"
#include "online/join_link.h"

namespace vingurkas::fuzz {
namespace {

bool IsPlainByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool AllOf(std::string_view text, bool (*allowed)(char)) { return std::all_of(text.begin(), text.end(), allowed); }

std::optional<std::string> LinkFault(const online::JoinLink& link) {
  const bool ipv6 = link.host.find(':') != std::string::npos;
  // Neither lambda captures, so both convert to the same plain function pointer; that lets the
  // conditional pick one and AllOf take it.
  const auto host_byte = ipv6 ? [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'; }
                              : [](char c) { return IsPlainByte(c) || c == '.'; };
  // AllOf is true for an empty text, so emptiness needs its own test here and for the key.
  if (link.host.empty() || !AllOf(link.host, host_byte)) return "a host that cannot go in a Host field: " + Escaped(link.host);
  if (link.port == 0) return "port 0";
  if (link.key.empty() || !AllOf(link.key, IsPlainByte)) return "a key outside the URL-safe bytes: " + Escaped(link.key);
  if (!link.path.starts_with('/') || !link.path.ends_with('/') ||
      !AllOf(link.path, [](char c) { return IsPlainByte(c) || c == '/' || c == '.' || c == '~'; })) {
    return "a path that is no request target's: " + Escaped(link.path);
  }
  const std::string written = online::FormatJoinLink(link);
  std::string error;
  const std::optional<online::JoinLink> again = online::ParseJoinLink(written, error);
  if (!again) return "the link written, " + Escaped(written) + ", is refused: " + error;
  if (again->host != link.host || again->port != link.port || again->key != link.key || again->path != link.path ||
      again->secure != link.secure) {
    return "the link written, " + Escaped(written) + ", reads back otherwise";
  }
  // Must hold in both directions: with path "/" the target is known by the key, with a longer path
  // it is not.
  if (online::TargetHasKey(again->Target(), link.key) != (link.path == "/")) return "the key's target not known as its own";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> JoinLinkFaultOf(std::string_view text) {
  try {
    std::string error;
    const std::optional<online::JoinLink> link = online::ParseJoinLink(text, error);
    if (link) {
      if (!error.empty()) return "a link read with an error beside it: " + error;
      return LinkFault(*link);
    }
    if (!error.starts_with(QuotedToken(text) + " ")) return "a refusal that does not name the text: " + Escaped(error);
    // A byte such as 0x80 fails whether char is signed (-128, below 32) or unsigned (128, above
    // 126).
    if (!std::all_of(error.begin(), error.end(), [](char c) { return c >= 32 && c <= 126; })) {
      return "a refusal that passes on raw bytes: " + Escaped(error);
    }
    return std::nullopt;
  } catch (const std::exception& exception) {
    return std::string("threw: ") + exception.what();
  }
}

}  // namespace vingurkas::fuzz
