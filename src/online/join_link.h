#pragma once
// The link a relay prints and its peers join by: ws://HOST:PORT/KEY, where KEY is the
// session's access key, fresh for every relay and never shown anywhere else. Behind a
// web server that adds TLS the link is wss://HOST[:PORT]/[PATH/]KEY, the path being
// where that server passes the relay's connections on. The page's links lead there too.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vingurkas::online {

struct JoinLink {
  std::string host;  // a name or an address, IPv6 without its brackets
  std::uint16_t port = 0;
  std::string key;
  bool secure = false;  // wss://
  std::string path = "/";  // what comes before the key, from the first slash to the last

  // What the HTTP request asks for: the path and the key.
  std::string Target() const { return path + key; }
  // HOST:PORT, with an IPv6 address in brackets, as the HTTP Host field has it.
  std::string Authority() const;
};

// 128 random bits from the system's generator, as 22 URL-safe characters.
std::string MakeAccessKey();
// Whether `target` (an HTTP request's target) names this access key, compared in
// constant time so that timing tells nothing about the key.
bool TargetHasKey(std::string_view target, std::string_view key);

std::string FormatJoinLink(const JoinLink& link);
// The relay's WebSocket that `text` leads to: a ws:// or wss:// link with a host and a
// key, or a link the page gives the others, either the page the relay serves
// (http://HOST:PORT/KEY/, https:// behind a web server that adds TLS, whose relay is
// ws:// or wss:// at the same place) or any page's address whose settings carry the
// relay's link (#join=LINK or #watch=LINK, URL-encoded). None, with `error` set, for
// anything else. Without a port, ws:// and http:// mean 80, wss:// and https:// 443.
std::optional<JoinLink> ParseJoinLink(std::string_view text, std::string& error);

}  // namespace vingurkas::online
