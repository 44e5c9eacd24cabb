/*
 * Makes access keys, and writes and reads the links that carry them. ParseJoinLink splits a link
 * into scheme, host, port, path and key and checks each part's characters; FormatJoinLink puts the
 * same parts together again. TargetHasKey compares a request's target with a key.
 */
#include "online/join_link.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <random>

#include "host/shown_text.h"

namespace vingurkas::online {
namespace {

constexpr std::string_view kUrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::size_t kKeyCharacters = 22;  // 22 x 6 = 132 bits, of which 128 are drawn

bool IsUrlSafe(char c) { return kUrlSafe.find(c) != std::string_view::npos; }
bool IsPathCharacter(char c) { return IsUrlSafe(c) || c == '/' || c == '.' || c == '~'; }
bool IsNameCharacter(char c) { return IsUrlSafe(c) || c == '.'; }
// The cast matters: isxdigit is undefined for negative char values.
bool IsAddressCharacter(char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; }

}  // namespace

// Takes 6 bits a character, which index the 64-character table evenly. A draw of 32 bits leaves 2
// over after five characters; these stay at the bottom and the next draw goes in above them.
std::string MakeAccessKey() {
  std::random_device device;  // the kernel's generator on Linux
  std::string key;
  std::uint64_t bits = 0;
  int have = 0;
  while (key.size() < kKeyCharacters) {
    if (have < 6) {
      bits |= std::uint64_t{device()} << have;
      have += 32;
    }
    key += kUrlSafe[bits & 63];
    bits >>= 6;
    have -= 6;
  }
  return key;
}

// The target must be one slash and the key, with no path before it. The loop runs to the end even
// after a mismatch, so its time does not tell how many characters matched.
bool TargetHasKey(std::string_view target, std::string_view key) {
  if (target.size() != key.size() + 1 || target[0] != '/') return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < key.size(); ++i) difference |= static_cast<unsigned char>(target[i + 1] ^ key[i]);
  return difference == 0;
}

std::string JoinLink::Authority() const {
  // A colon in the host means IPv6, which needs brackets to set the port apart: ::1 with port 8080
  // gives [::1]:8080.
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string FormatJoinLink(const JoinLink& link) {
  return (link.secure ? "wss://" : "ws://") + link.Authority() + link.Target();
}

std::optional<JoinLink> ParseJoinLink(std::string_view text, std::string& error) {
  // Set in advance for all the early returns, and cleared on success.
  error = QuotedToken(text) + " is not a link ws://HOST:PORT/KEY or wss://HOST[:PORT]/[PATH/]KEY";
  JoinLink link;
  if (text.starts_with("wss://")) {
    link.secure = true;
    text.remove_prefix(6);
  } else if (text.starts_with("ws://")) {
    text.remove_prefix(5);
  } else {
    return std::nullopt;
  }
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view authority = text.substr(0, slash);
  const std::string_view target = text.substr(slash);
  // The key follows the last slash: /a/b/KEY gives the path /a/b/ and the key KEY.
  const std::size_t last_slash = target.rfind('/');
  const std::string_view path = target.substr(0, last_slash + 1);
  const std::string_view key = target.substr(last_slash + 1);
  if (key.empty() || !std::all_of(key.begin(), key.end(), IsUrlSafe)) return std::nullopt;
  if (!std::all_of(path.begin(), path.end(), IsPathCharacter)) return std::nullopt;

  // HOST, HOST:PORT, [IPV6] or [IPV6]:PORT.
  std::string_view host = authority;
  std::optional<std::string_view> port;
  bool valid_host = false;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (after.starts_with(':')) port = after.substr(1);
    valid_host = (after.empty() || port) && std::all_of(host.begin(), host.end(), IsAddressCharacter);
  } else {
    const std::size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
    }
    valid_host = std::all_of(host.begin(), host.end(), IsNameCharacter);
  }
  if (!valid_host || host.empty()) return std::nullopt;
  unsigned value = link.secure ? 443 : 80;
  if (port) {
    const auto [end, problem] = std::from_chars(port->data(), port->data() + port->size(), value);
    // The number must use up the whole text, so 80x and an empty port are refused; 65536 parses
    // but is out of range.
    if (port->empty() || problem != std::errc{} || end != port->data() + port->size() || value == 0 || value > 65535) {
      return std::nullopt;
    }
  }
  link.host = std::string(host);
  link.port = static_cast<std::uint16_t>(value);
  link.path = std::string(path);
  link.key = std::string(key);
  error.clear();
  return link;
}

}  // namespace vingurkas::online
