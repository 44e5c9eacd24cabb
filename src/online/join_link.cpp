#include "online/join_link.h"

#include <charconv>
#include <random>

namespace vingurkas::online {
namespace {

constexpr std::string_view kUrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::size_t kKeyCharacters = 22;  // 22 x 6 = 132 bits, of which 128 are drawn

bool IsUrlSafe(char c) { return kUrlSafe.find(c) != std::string_view::npos; }

}  // namespace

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

bool TargetHasKey(std::string_view target, std::string_view key) {
  if (target.size() != key.size() + 1 || target[0] != '/') return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < key.size(); ++i) difference |= static_cast<unsigned char>(target[i + 1] ^ key[i]);
  return difference == 0;
}

std::string FormatJoinLink(const JoinLink& link) {
  return "ws://" + link.host + ":" + std::to_string(link.port) + "/" + link.key;
}

std::optional<JoinLink> ParseJoinLink(std::string_view text, std::string& error) {
  constexpr std::string_view kScheme = "ws://";
  if (text.starts_with("wss://")) {
    error = "'" + std::string(text) + "': this program joins ws:// links; wss:// is for the web page";
    return std::nullopt;
  }
  error = "'" + std::string(text) + "' is not a link ws://HOST:PORT/KEY";
  if (!text.starts_with(kScheme)) return std::nullopt;
  text.remove_prefix(kScheme.size());
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view authority = text.substr(0, slash);
  const std::string_view key = text.substr(slash + 1);
  const std::size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || key.empty()) return std::nullopt;
  for (const char c : key) {
    if (!IsUrlSafe(c)) return std::nullopt;
  }
  JoinLink link;
  link.host = std::string(authority.substr(0, colon));
  if (link.host.front() == '[' && link.host.back() == ']') link.host = link.host.substr(1, link.host.size() - 2);
  const std::string_view port = authority.substr(colon + 1);
  unsigned value = 0;
  const auto [end, problem] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (problem != std::errc{} || end != port.data() + port.size() || value == 0 || value > 65535) return std::nullopt;
  link.port = static_cast<std::uint16_t>(value);
  link.key = std::string(key);
  error.clear();
  return link;
}

}  // namespace vingurkas::online
