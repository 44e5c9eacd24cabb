/*
 * Reads the two settings of a request for a new session, reads the public address that links are
 * built on, and writes the links and the answer in both forms. The functions keep no state between
 * calls: a PublicAddress from ParsePublicUrl goes into LinksFor, whose links go into either
 * answer. Bad input comes back as a message, not as an exception of this code's own.
 */
#include "server/new_session.h"

#include <nlohmann/json.hpp>

#include <set>

#include "host/shown_text.h"
#include "online/join_link.h"

namespace vingurkas::server {
std::variant<NewSessionRequest, std::string> ParseNewSessionRequest(std::string_view query, std::string_view body) {
  NewSessionRequest request;
  std::set<std::string> given;
  std::string all(query);
  if (!all.empty() && !body.empty()) all += '&';
  all += body;
  // The last pair has no & after it, so its end is the size and `at` steps past it. In
  // seats=4&wait=1 (14 characters) `at` goes 0, 8, 15 and the loop stops.
  for (std::size_t at = 0; at <= all.size() && !all.empty();) {
    const std::size_t end = std::min(all.find('&', at), all.size());
    const std::string_view pair = std::string_view(all).substr(at, end - at);
    at = end + 1;
    if (pair.empty()) continue;
    const std::size_t equals = pair.find('=');
    const std::string name(pair.substr(0, equals));
    // A bare name has an empty value: wait alone turns waiting on, while seats alone is refused.
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    if (name != "seats" && name != "wait") {
      return "unknown parameter " + QuotedToken(name) + ": give seats=N (1 to 8) and wait=0 or 1";
    }
    // Query and body are already joined, so a name in both is refused even when the values agree.
    if (!given.insert(name).second) return name + " is given twice";
    if (name == "seats") {
      if (value.size() != 1 || value[0] < '1' || value[0] > '8') {
        return "seats=" + QuotedToken(value) + ": give a whole number from 1 to 8";
      }
      request.seats = value[0] - '0';
    } else if (value == "1" || value == "true" || value.empty()) {
      request.wait = true;
    } else if (value == "0" || value == "false") {
      request.wait = false;
    } else {
      return "wait=" + QuotedToken(value) + ": give 1 (hold the game until every seat has joined) or 0";
    }
  }
  return request;
}

std::optional<PublicAddress> ParsePublicUrl(std::string_view url, std::string& error) {
  // Set before the checks so that both refusals share it. It stays set on success too, so the
  // returned optional tells the outcome.
  error = QuotedToken(url) + " is not an address http://HOST[:PORT][/PATH] or https://HOST[:PORT][/PATH]";
  PublicAddress address;
  std::string_view rest;
  if (url.starts_with("https://")) {
    address.secure = true;
    rest = url.substr(8);
  } else if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else {
    return std::nullopt;
  }
  // The join link's own reading of hosts, ports and paths, on a key that stands in for one.
  std::string as_link = std::string(address.secure ? "wss://" : "ws://") + std::string(rest);
  if (!as_link.ends_with('/')) as_link += '/';
  as_link += "K";
  std::string link_error;
  const std::optional<online::JoinLink> link = online::ParseJoinLink(as_link, link_error);
  if (!link || url.find_first_of("?#") != std::string_view::npos) return std::nullopt;
  address.host = link->host;
  address.port = link->port;
  address.path = link->path;
  return address;
}

NewSessionLinks LinksFor(const PublicAddress& address, std::string_view instance, std::string_view key) {
  online::JoinLink link{address.host, address.port, std::string(key), address.secure, address.path};
  // The path already ends with a slash and must go on doing so: "/" with instance a becomes "/a/".
  if (!instance.empty()) link.path += std::string(instance) + "/";
  return {online::FormatJoinLink(link),
          std::string(address.secure ? "https://" : "http://") + link.Authority() + link.Target() + "/"};
}

std::string NewSessionText(const NewSessionLinks& links) { return "join " + links.join + "\nopen " + links.page + "\n"; }

std::string NewSessionJson(const NewSessionLinks& links, const NewSessionRequest& request) {
  const nlohmann::json answer = {
      {"join", links.join}, {"page", links.page}, {"seats", request.seats}, {"wait", request.wait}};
  return answer.dump() + "\n";
}

}  // namespace vingurkas::server
