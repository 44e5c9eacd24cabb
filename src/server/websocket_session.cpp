#include "server/websocket_session.h"

#include <chrono>

#include "server/session_bridge.h"

namespace vingurkas::server {
namespace {

using online::Bytes;

constexpr auto kHandshakeTime = std::chrono::seconds(5);
// A peer that cannot take what it is sent is too slow to follow the session.
constexpr std::size_t kMaxQueuedBytes = std::size_t{1} << 20;
constexpr int kSendBuffer = 256 << 10;

}  // namespace

WebSocketSession::WebSocketSession(SessionBridge& bridge, tcp::socket socket, std::string address)
    : bridge_(bridge), address_(std::move(address)), ws_(std::move(socket)), hello_timer_(bridge.Io()) {
  // The frontier right behind the keys it passes, not a delayed acknowledgement later.
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ignored);
  // What the system holds for a peer that does not read counts against the relay too;
  // this much still fills a link of 100 ms round trip at 2.5 MB/s.
  beast::get_lowest_layer(ws_).socket().set_option(asio::socket_base::send_buffer_size(kSendBuffer), ignored);
}

void WebSocketSession::Accept(const http::request<http::empty_body>& request) {
  websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
  timeouts.handshake_timeout = kHandshakeTime;
  // A ping halfway through the grace: a link that answers nothing by its end is dead
  // (a frozen program, a lid closed), and its seat goes as a dropped one does.
  timeouts.idle_timeout = bridge_.Grace();
  timeouts.keep_alive_pings = true;
  ws_.set_option(timeouts);
  ws_.read_message_max(online::kMaxMessageBytes);
  ws_.binary(true);
  ws_.async_accept(request, [self = shared_from_this()](beast::error_code accept_error) {
    if (accept_error) {
      self->bridge_.Log("refused " + self->address_ + ": " + accept_error.message());
      return self->Gone("");
    }
    self->hello_timer_.expires_after(kHandshakeTime);
    self->hello_timer_.async_wait([weak = std::weak_ptr<WebSocketSession>(self)](beast::error_code timer_error) {
      const auto session = weak.lock();
      if (!timer_error && session && !session->peer) session->Refuse("no hello in time");
    });
    self->Read();
  });
}

void WebSocketSession::Read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRead(error); });
}

void WebSocketSession::OnRead(beast::error_code error) {
  if (error == websocket::error::message_too_big) {
    return Gone("a frame over " + std::to_string(online::kMaxMessageBytes) + " bytes");
  }
  if (error) return Gone(error == websocket::error::closed ? "" : error.message());
  if (closing_) return Read();
  const auto data = buffer_.cdata();
  std::optional<online::PeerMessage> message;
  if (ws_.got_binary()) message = online::DecodePeerMessage(static_cast<const std::uint8_t*>(data.data()), data.size());
  buffer_.consume(buffer_.size());
  if (!message) return Refuse("a malformed message");
  if (!peer && !std::holds_alternative<online::Hello>(*message)) return Refuse("a message before the hello");
  if (peer && std::holds_alternative<online::Hello>(*message)) return Refuse("a second hello");
  bridge_.OnMessage(*this, *message);
  Read();
}

void WebSocketSession::Send(Bytes bytes) {
  if (closing_ || gone_) return;
  if (queued_bytes_ + bytes.size() > kMaxQueuedBytes) return DropAsTooSlow();
  // Room among all the peers' waiting messages: the slowest peer, maybe this one, goes first.
  if (!bridge_.MakeRoom(bytes.size())) return DropAsTooSlow();
  if (closing_) return;
  bridge_.Sent(bytes.size());
  Queue(std::move(bytes));
  if (!writing_) WriteNext();
}

void WebSocketSession::CatchUp() {
  catching_up_ = true;
  log_sent_ = 0;
  catch_up_began_ = std::chrono::steady_clock::now();
  if (!writing_) WriteNext();
}

void WebSocketSession::Queue(Bytes bytes) {
  queued_bytes_ += bytes.size();
  bridge_.Hold(bytes.size());
  queue_.push_back(std::move(bytes));
}

void WebSocketSession::DropWaiting() {
  const std::size_t keep = writing_ ? 1 : 0;
  while (queue_.size() > keep) {
    queued_bytes_ -= queue_.back().size();
    bridge_.Release(queue_.back().size());
    queue_.pop_back();
  }
}

void WebSocketSession::DropAsTooSlow() {
  if (closing_ || gone_) return;
  // What it has not taken is of no use to it now, and the others may need the room.
  DropWaiting();
  Refuse("too slow to follow the session");
}

void WebSocketSession::WriteNext() {
  if (queue_.empty() && catching_up_ && !closing_) {
    if (std::optional<Bytes> piece = bridge_.LogPiece(log_sent_)) {
      Queue(std::move(*piece));
    } else {
      catching_up_ = false;
      // A joiner that found the log empty had nothing to catch up with.
      if (log_sent_ > 0) bridge_.CaughtUpIn(std::chrono::steady_clock::now() - catch_up_began_);
      for (Bytes& bytes : bridge_.CaughtUp()) Queue(std::move(bytes));
    }
  }
  if (queue_.empty()) {
    writing_ = false;
    if (closing_ && !gone_) {
      // The link is gone once the close is done, whether or not a read is under way.
      ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) { self->Gone(""); });
    }
    return;
  }
  writing_ = true;
  ws_.async_write(asio::buffer(queue_.front()), [self = shared_from_this()](beast::error_code error, std::size_t) {
    self->queued_bytes_ -= self->queue_.front().size();
    self->bridge_.Release(self->queue_.front().size());
    self->queue_.pop_front();
    if (error) return self->Gone(error.message());
    self->WriteNext();
  });
}

void WebSocketSession::Refuse(const std::string& reason) {
  if (closing_ || gone_) return;
  bridge_.Log("disconnected " + address_ + ": " + reason);
  bridge_.OnRefused(*this);
  Queue(Encode(online::RelayMessage{online::End{reason}}));
  closing_ = true;
  hello_timer_.cancel();
  if (!writing_) WriteNext();
}

void WebSocketSession::Gone(const std::string& why) {
  if (gone_) return;
  gone_ = true;
  hello_timer_.cancel();
  DropWaiting();
  if (!why.empty()) bridge_.Log("lost " + address_ + ": " + why);
  bridge_.OnGone(*this);
}

}  // namespace vingurkas::server
