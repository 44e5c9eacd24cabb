/*
 * Reads a single HTTP request from a connection and answers it, or turns the connection into a
 * session's WebSocket link. Start takes a place among the keyless connections and begins the read;
 * OnRequest sorts out read errors, finds the client's address and picks an answer by path. The
 * request stays in the parser, and the views of its target, path and key point into it, so they
 * hold only until Upgrade releases it. Asynchronous steps keep the object alive through
 * shared_from_this, so a shared_ptr has to own it before Start.
 */
#include "server/server_http_session.h"

#include "server/game_server.h"
#include "server/http_answers.h"
#include "server/session_bridge.h"
#include "server/websocket_session.h"

namespace vingurkas::server {
namespace {

// POST /new's few parameters; a longer body is no request of this server's.
constexpr std::size_t kMaxRequestBody = 1024;
constexpr std::size_t kKeyCharacters = 22;

// A plain search in the Accept header: a list of types matches if it names this one, and a missing
// header reads as empty and does not match.
bool Wants(const http::request<http::string_body>& request, std::string_view type) {
  const auto accept = request[http::field::accept];
  return std::string_view(accept.data(), accept.size()).find(type) != std::string_view::npos;
}

}  // namespace

// The peer's address is read before the socket moves into the stream, which holds because address_
// is declared ahead of stream_.
ServerHttpSession::ServerHttpSession(GameServer& server, tcp::socket socket)
    : server_(server), address_(PeerOf(socket)), stream_(std::move(socket)) {
  // With an error code the call does not throw when the peer has already gone; remote_ is then the
  // default address.
  beast::error_code ignored;
  remote_ = stream_.socket().remote_endpoint(ignored).address();
}

void ServerHttpSession::Start() {
  // A trusted proxy's connection is its client's, whom only its request names.
  place_ = EnterKeyless(server_.Keyless(), shared_from_this(), remote_.to_string(), server_.Trusts(remote_));
  parser_.header_limit(kMaxRequestHeader);
  parser_.body_limit(kMaxRequestBody);
  // One deadline covers the whole read, so a client that sends a byte at a time gains no extra
  // time.
  stream_.expires_after(kRequestTime);
  http::async_read(stream_, buffer_, parser_,
                   [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRequest(error); });
}

// Gives the place back once, however many paths lead here.
void ServerHttpSession::Done() {
  if (done_) return;
  done_ = true;
  server_.Keyless().Leave(place_);
}

// The flag is set before the close because closing makes the pending read fail; OnRequest then
// sees the flag and just leaves, without counting the request as incomplete.
void ServerHttpSession::GiveUp(KeylessShare::Why why) {
  given_up_ = true;
  if (why == KeylessShare::Why::room) server_.Refused("room", address_, kMadeRoom);
  stream_.close();
}

void ServerHttpSession::Refuse(http::status status, const std::string& reason_word, const std::string& reason) {
  server_.Refused(reason_word, address_, reason);
  AnswerAndClose(shared_from_this(), stream_, RefusalAnswer({status, reason, status == http::status::method_not_allowed}));
}

void ServerHttpSession::OnRequest(beast::error_code error) {
  if (given_up_) return Done();
  if (error == http::error::header_limit) {
    return Refuse(http::status::request_header_fields_too_large, "header_too_large", "the request's header is too long");
  }
  if (error == http::error::body_limit) {
    return Refuse(http::status::payload_too_large, "body_too_large",
                  "the request's body is too long (at most " + std::to_string(kMaxRequestBody) + " bytes)");
  }
  if (IsUnreadableRequest(error)) {
    return Refuse(http::status::bad_request, "bad_request", "bad request");
  }
  // What is left is a connection that failed, closed or ran out of time, so it is counted but gets
  // no answer.
  if (error) {
    server_.Refused("incomplete", address_, "no complete HTTP request (" + error.message() + ")");
    return Done();
  }
  const Request& request = parser_.get();
  const auto real_ip = request["X-Real-IP"];
  client_ = server_.ClientOf(remote_, std::string_view(real_ip.data(), real_ip.size()));
  if (server_.Trusts(remote_)) server_.Keyless().Attribute(place_, client_);
  std::string_view target(request.target().data(), request.target().size());
  // The path code below takes the leading slash for granted; "*" or a full URL as target ends
  // here.
  if (!target.starts_with('/')) return Refuse(http::status::bad_request, "bad_request", "bad request");
  const std::size_t query_at = target.find('?');
  const std::string_view query = query_at == std::string_view::npos ? std::string_view() : target.substr(query_at + 1);
  std::string_view path = target.substr(0, query_at);
  // Behind a proxy that serves several instances, a session's paths begin with the
  // instance's name; the server's own requests may come with it or without.
  const std::string prefix = "/" + server_.Instance();
  // The name must be a whole path part: for instance "a", /a/new?x becomes /new?x, while /ab stays
  // as it is.
  if (!server_.Instance().empty() && path.starts_with(prefix) &&
      (path.size() == prefix.size() || path[prefix.size()] == '/')) {
    path.remove_prefix(prefix.size());
    target.remove_prefix(prefix.size());
    if (path.empty()) path = target = "/";
  }
  if (path == "/new") return AnswerNew(request, query);
  if (path == "/healthz") return AnswerHealth(request);
  // A session's paths: /KEY for its link, /KEY/ and below for its page and its record.
  const std::string_view first = path.substr(1, path.find('/', 1) - 1);
  // For /KEY/record the first part is KEY and the rest is /record; the rest is cut from the
  // target, so a query stays with it.
  if (first.size() == kKeyCharacters) return AnswerSession(request, first, target.substr(1 + first.size()));
  AnswerFile(request, target);
}

void ServerHttpSession::AnswerNew(const Request& request, std::string_view query) {
  if (request.method() != http::verb::post) {
    // Built here and not by Refuse, because this answer's Allow header must name POST.
    auto answer = RefusalAnswer({http::status::method_not_allowed, "POST /new makes a new session"});
    answer->set(http::field::allow, "POST");
    server_.Refused("method", address_, "a " + std::string(request.method_string()) + " of /new");
    return AnswerAndClose(shared_from_this(), stream_, std::move(answer));
  }
  const GameServer::Made made = server_.MakeSession(client_, query, request.body(), Wants(request, "application/json"));
  auto answer = TextAnswer(made.status, made.body, made.json ? "application/json" : "text/plain; charset=utf-8");
  if (made.status == http::status::too_many_requests) answer->set(http::field::retry_after, "60");
  AnswerAndClose(shared_from_this(), stream_, std::move(answer));
}

void ServerHttpSession::AnswerHealth(const Request& request) {
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    return Refuse(http::status::method_not_allowed, "method", "only GET and HEAD");
  }
  const bool draining = server_.Draining();
  auto answer = TextAnswer(draining ? http::status::service_unavailable : http::status::ok,
                           draining ? "draining: no new sessions\n" : "ok\n");
  AnswerAndClose(shared_from_this(), stream_, std::move(answer));
}

void ServerHttpSession::AnswerFile(const Request& request, std::string_view path) {
  if (server_.Site().empty()) {
    return Refuse(http::status::not_found, "not_found", "not found (this server serves no web page)");
  }
  SiteAnswer answer = AnswerSiteFile(server_.Site(), request.method(), path);
  if (const auto* refusal = std::get_if<Refusal>(&answer)) {
    return Refuse(refusal->status, refusal->status == http::status::not_found ? "not_found" : "bad_request",
                  refusal->reason);
  }
  AnswerWithFile(shared_from_this(), stream_, std::move(answer));
}

void ServerHttpSession::AnswerSession(const Request& request, std::string_view key, std::string_view rest) {
  // Asked of the server before Find, so a missing bridge does not by itself refuse a record.
  if (rest == "/record") {
    if (request.method() != http::verb::get) return Refuse(http::status::method_not_allowed, "method", "only GET");
    std::optional<std::string> record = server_.RecordOf(key);
    if (!record) return Refuse(http::status::not_found, "no_session", "no such session, or its record is not kept");
    auto answer = TextAnswer(http::status::ok, std::move(*record));
    answer->set(http::field::content_disposition, "attachment; filename=\"vingurkas-session.keys\"");
    return AnswerAndClose(shared_from_this(), stream_, std::move(answer));
  }
  SessionBridge* bridge = server_.Find(key);
  if (bridge == nullptr) {
    return Refuse(http::status::not_found, "no_session", "no such session (it may have ended)");
  }
  if (!rest.empty()) {
    if (server_.Site().empty()) return Refuse(http::status::not_found, "not_found", "this server serves no web page");
    return AnswerFile(request, rest);
  }
  if (websocket::is_upgrade(request)) return Upgrade(*bridge);
  if (server_.Site().empty() || (request.method() != http::verb::get && request.method() != http::verb::head)) {
    return Refuse(http::status::bad_request, "bad_request", "not a WebSocket request");
  }
  // A browser given the game's own address is sent on to the page that plays it.
  const std::string instance = server_.Instance().empty() ? "" : "/" + server_.Instance();
  // The closing slash makes relative links resolve below the key, and the instance's name, cut off
  // in OnRequest, goes back in front.
  AnswerAndClose(shared_from_this(), stream_, MovedAnswer(instance + "/" + std::string(key) + "/"));
}

// The connection is the session's now: it counts among that session's links.
void ServerHttpSession::Upgrade(SessionBridge& bridge) {
  // Refusing needs the stream, so this comes before the socket is released.
  if (!bridge.HasRoomForAnother()) {
    return Refuse(http::status::service_unavailable, "session_full",
                  "the session has as many links as it may (" + std::to_string(bridge.MaxLinks()) + ")");
  }
  Done();
  bridge.Opened();
  stream_.expires_never();
  auto link = std::make_shared<WebSocketSession>(bridge, stream_.release_socket(), address_);
  // Attach gives the link its id, by which OnGone finds it and takes it off the open count, so it
  // comes before Accept starts the link.
  bridge.Attach(link);
  link->Accept(http::request<http::empty_body>(std::move(parser_.release().base())));
}

}  // namespace vingurkas::server
