#pragma once
// POST /new, without the network: what it asks for (seats and wait, as a form body or
// the query), the address the new session's links carry, and the answer as text or JSON.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vingurkas::server {

struct NewSessionRequest {
  int seats = 3;
  bool wait = false;
};

// `query` (after the ?) and `body` (application/x-www-form-urlencoded) together; a
// parameter that is not seats or wait, one given twice, or a value out of range is
// refused with a message for the 400 answer.
std::variant<NewSessionRequest, std::string> ParseNewSessionRequest(std::string_view query, std::string_view body);

// Where the server's sessions are reached from outside: a scheme, a host and port, and a
// path before the sessions (the instance's name behind a proxy that serves several).
struct PublicAddress {
  bool secure = false;  // https:// and wss://
  std::string host;
  std::uint16_t port = 0;
  std::string path = "/";  // begins and ends with '/'
};
// From --public-url (http:// or https://, a host, an optional port and path); none, with
// `error` set, when it is not one.
std::optional<PublicAddress> ParsePublicUrl(std::string_view url, std::string& error);

struct NewSessionLinks {
  std::string join;  // ws:// or wss://, for --join and the page's #join=
  std::string page;  // http:// or https://, the page that joins it
};
// `instance`: empty for a server alone, else the first part of every path.
NewSessionLinks LinksFor(const PublicAddress& address, std::string_view instance, std::string_view key);

// The answer's body: two lines `join LINK` and `open LINK`, as the relay prints them, or
// a JSON object for a page or a script.
std::string NewSessionText(const NewSessionLinks& links);
std::string NewSessionJson(const NewSessionLinks& links, const NewSessionRequest& request);

}  // namespace vingurkas::server
