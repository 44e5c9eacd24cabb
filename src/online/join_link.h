#pragma once
// The link a relay prints and its peers join by: ws://HOST:PORT/KEY, where KEY is the
// session's access key, fresh for every relay and never shown anywhere else.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vingurkas::online {

struct JoinLink {
  std::string host;
  std::uint16_t port = 0;
  std::string key;
};

// 128 random bits from the system's generator, as 22 URL-safe characters.
std::string MakeAccessKey();
// Whether `target` (an HTTP request's target) names this access key, compared in
// constant time so that timing tells nothing about the key.
bool TargetHasKey(std::string_view target, std::string_view key);

std::string FormatJoinLink(const JoinLink& link);
// None, with `error` set, when `text` is not a ws:// link with a host, a port and a key.
std::optional<JoinLink> ParseJoinLink(std::string_view text, std::string& error);

}  // namespace vingurkas::online
