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

namespace {

// ws://HOST[:PORT]/[PATH/]KEY once its scheme is known, `rest` being what follows it.
std::optional<JoinLink> ParseSocketLink(bool secure, std::string_view rest) {
  JoinLink link;
  link.secure = secure;
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view authority = rest.substr(0, slash);
  const std::string_view target = rest.substr(slash);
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
  unsigned value = secure ? 443 : 80;
  if (port) {
    const auto [end, problem] = std::from_chars(port->data(), port->data() + port->size(), value);
    if (port->empty() || problem != std::errc{} || end != port->data() + port->size() || value == 0 || value > 65535) {
      return std::nullopt;
    }
  }
  link.host = std::string(host);
  link.port = static_cast<std::uint16_t>(value);
  link.path = std::string(path);
  link.key = std::string(key);
  return link;
}

std::optional<JoinLink> ParseRelayLink(std::string_view text) {
  if (text.starts_with("wss://")) return ParseSocketLink(true, text.substr(6));
  if (text.starts_with("ws://")) return ParseSocketLink(false, text.substr(5));
  return std::nullopt;
}

// A value of an address's settings as the page writes it (encodeURIComponent); none
// when a % is not followed by two hex digits.
std::optional<std::string> DecodedSetting(std::string_view value) {
  std::string decoded;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      decoded += value[i];
      continue;
    }
    unsigned byte = 0;
    if (value.size() - i < 3) return std::nullopt;
    const auto [end, problem] = std::from_chars(value.data() + i + 1, value.data() + i + 3, byte, 16);
    if (problem != std::errc{} || end != value.data() + i + 3) return std::nullopt;
    decoded += static_cast<char>(byte);
    i += 2;
  }
  return decoded;
}

// The relay's link a page's address carries in its settings (?join=LINK or #join=LINK,
// or watch= alike): the page gives the others its own address so.
std::optional<JoinLink> ParseSettingsLink(std::string_view settings) {
  std::optional<JoinLink> found;
  while (!settings.empty()) {
    const std::size_t amp = settings.find_first_of("&#");
    const std::string_view part = settings.substr(0, amp);
    settings = amp == std::string_view::npos ? std::string_view{} : settings.substr(amp + 1);
    for (const std::string_view role : {"join=", "watch="}) {
      if (!part.starts_with(role)) continue;
      const std::optional<std::string> value = DecodedSetting(part.substr(role.size()));
      // Two links, or one that is none, leave the peer nothing sure to join.
      if (found || !value) return std::nullopt;
      found = ParseRelayLink(*value);
      if (!found) return std::nullopt;
    }
  }
  return found;
}

// The address of the page: http[s]://HOST[:PORT]/[PATH/]KEY/ as the relay serves it
// (the KEY without its slash as typed, or the page's index.html), whose relay listens
// at the same place for the WebSocket; else any page whose settings name the link.
std::optional<JoinLink> ParsePageLink(bool secure, std::string_view rest) {
  const std::size_t settings = rest.find_first_of("?#");
  if (settings != std::string_view::npos) return ParseSettingsLink(rest.substr(settings + 1));
  if (rest.ends_with("/index.html")) rest.remove_suffix(std::string_view("index.html").size());
  if (rest.ends_with('/')) rest.remove_suffix(1);
  return ParseSocketLink(secure, rest);
}

}  // namespace

std::optional<JoinLink> ParseJoinLink(std::string_view text, std::string& error) {
  std::optional<JoinLink> link;
  if (text.starts_with("https://")) {
    link = ParsePageLink(true, text.substr(8));
  } else if (text.starts_with("http://")) {
    link = ParsePageLink(false, text.substr(7));
  } else {
    link = ParseRelayLink(text);
  }
  if (!link) {
    error = QuotedToken(text) +
            " is not a link ws://HOST:PORT/KEY or wss://HOST[:PORT]/[PATH/]KEY, nor the address of its page "
            "(http[s]://HOST[:PORT]/[PATH/]KEY/, or a page's address with #join=LINK)";
    return std::nullopt;
  }
  error.clear();
  return link;
}

}  // namespace vingurkas::online
