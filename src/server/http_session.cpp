/*
 * Reads one request, checks the key in its target, then answers once or hands the socket on. Start
 * takes a place in the keyless share and begins the read; OnRequest sorts the outcome; the answer
 * paths end in Done, which gives the place back. Pending handlers hold a shared pointer to the
 * session, which keeps it alive until the last of them has run.
 */
#include "server/http_session.h"

#include "online/join_link.h"
#include "server/http_answers.h"
#include "server/refusal_log.h"
#include "server/session_bridge.h"
#include "server/websocket_session.h"

namespace vingurkas::server {

HttpSession::HttpSession(SessionBridge& bridge, KeylessShare& keyless, RefusalLog& refusals, tcp::socket socket)
    : bridge_(bridge), keyless_(keyless), refusals_(refusals), address_(PeerOf(socket)), stream_(std::move(socket)) {}

void HttpSession::Start() {
  // shared_from_this needs the session to be owned by a shared_ptr already. Entering may close
  // older connections at once, but not this one.
  place_ = EnterKeyless(keyless_, shared_from_this(), AddressOf(stream_.socket()), false);
  parser_.header_limit(kMaxRequestHeader);
  stream_.expires_after(kRequestTime);
  http::async_read(stream_, buffer_, parser_,
                   [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRequest(error); });
}

void HttpSession::Done() {
  // An upgrade, a failed read and a finished answer all end here; the place is left only once.
  if (done_) return;
  done_ = true;
  keyless_.Leave(place_);
}

void HttpSession::GiveUp(KeylessShare::Why why) {
  // Set before the close, which aborts a pending read: OnRequest then sees the flag and neither
  // answers nor logs. The share has already dropped the place.
  given_up_ = true;
  if (why == KeylessShare::Why::room) refusals_.Refused("room", "closed " + address_ + ": " + kMadeRoom);
  stream_.close();
}

void HttpSession::RefuseRequest(http::status status, const std::string& reason, bool only_get) {
  refusals_.Refused(reason, "refused " + address_ + ": " + reason);
  AnswerAndClose(shared_from_this(), stream_, RefusalAnswer({status, reason, only_get}));
}

void HttpSession::ServeFile(const Request& request, std::string_view path) {
  SiteAnswer answer = AnswerSiteFile(bridge_.Site(), request.method(), path);
  if (const auto* refusal = std::get_if<Refusal>(&answer)) {
    return RefuseRequest(refusal->status, refusal->reason, refusal->only_get);
  }
  AnswerWithFile(shared_from_this(), stream_, std::move(answer));
}

// A browser given the game's own address, /KEY, is sent on to the page at /KEY/.
void HttpSession::AnswerPlainRequest(const Request& request) {
  const bool get = request.method() == http::verb::get || request.method() == http::verb::head;
  if (bridge_.Site().empty() || !get) {
    return RefuseRequest(http::status::bad_request, bridge_.Site().empty()
                                                        ? "not a WebSocket request (this relay serves no web page)"
                                                        : "not a WebSocket request");
  }
  AnswerAndClose(shared_from_this(), stream_, MovedAnswer("/" + bridge_.AccessKey() + "/"));
}

void HttpSession::OnRequest(beast::error_code error) {
  if (given_up_) return Done();
  // Tested before IsUnreadableRequest, which would claim this error too and give the vaguer
  // answer.
  if (error == http::error::header_limit) {
    return RefuseRequest(http::status::request_header_fields_too_large,
                         "vingurkas: the address is too long; give a long key script after #keys= instead of ?keys=");
  }
  if (IsUnreadableRequest(error)) {
    return RefuseRequest(http::status::bad_request, "bad request");
  }
  // What is left is mostly a timeout or a lost connection, with nobody to answer, so it is only
  // logged.
  if (error) {
    const std::string reason = "no complete HTTP request (" + error.message() + ")";
    refusals_.Refused(reason, "refused " + address_ + ": " + reason);
    return Done();
  }
  const Request& request = parser_.get();
  const std::string_view target(request.target().data(), request.target().size());
  // Only a path names anything here ("*" and whole addresses do not); it tells nothing of the key.
  if (!target.starts_with('/')) return RefuseRequest(http::status::bad_request, "bad request");
  // The key is checked before anything else is looked at, so that a wrong one learns nothing.
  const std::size_t key_end = bridge_.AccessKey().size() + 1;
  // With key abc, key_end is 4: /abc/app.js splits into /abc, which is checked, and /app.js, which
  // is served. The size test keeps target[key_end] in range; without a site the whole target is
  // checked.
  const bool below_key = !bridge_.Site().empty() && target.size() > key_end && target[key_end] == '/';
  if (!online::TargetHasKey(below_key ? target.substr(0, key_end) : target, bridge_.AccessKey())) {
    return RefuseRequest(http::status::forbidden, "wrong access key");
  }
  if (below_key) return ServeFile(request, target.substr(key_end));
  if (!websocket::is_upgrade(request)) return AnswerPlainRequest(request);
  Upgrade();
}

// The connection has shown the key: it is one of the session's links now.
void HttpSession::Upgrade() {
  if (!bridge_.HasRoomForAnother()) return RefuseRequest(http::status::service_unavailable, "the relay is full");
  // Left only now, as a refusal for want of room still counts as keyless. From here the share can
  // no longer close this connection.
  Done();
  bridge_.Opened();
  stream_.expires_never();
  auto session = std::make_shared<WebSocketSession>(bridge_, stream_.release_socket(), address_);
  bridge_.Attach(session);
  // The request is already read off the socket, so the handshake gets it from the parser.
  session->Accept(parser_.release());
}

}  // namespace vingurkas::server
