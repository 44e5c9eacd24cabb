#pragma once
// One peer's WebSocket link, from the handshake to its last message: it reads the peer's
// messages for the bridge and writes what the bridge sends, in order, up to a cap past
// which the peer is too slow to follow.
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "online/protocol.h"
#include "online/session.h"
#include "server/beast.h"

namespace vingurkas::server {

class SessionBridge;

class WebSocketSession : public std::enable_shared_from_this<WebSocketSession> {
 public:
  // `address` names the peer in the log.
  WebSocketSession(SessionBridge& bridge, tcp::socket socket, std::string address);
  // Answers the HTTP request that asked for the upgrade, then reads the peer's messages.
  void Accept(const http::request<http::empty_body>& request);
  void Send(online::Bytes bytes);
  // Sends the peer the session's log from its start, a message at a time as the peer
  // takes them, so that a long log costs the relay no memory; then the bridge's word
  // that it has caught up. Keys and frontiers sent meanwhile are left out: the log
  // holds them.
  void CatchUp();
  bool CatchingUp() const { return catching_up_; }
  // Tells the peer why, then closes the link.
  void Refuse(const std::string& reason);
  const std::string& Address() const { return address_; }
  // Messages written but not yet taken by the peer.
  std::size_t WaitingBytes() const { return queued_bytes_; }
  bool Closing() const { return closing_ || gone_; }
  // Drops what is waiting for the peer and tells it it is too slow, then closes the link.
  void DropAsTooSlow();

  int link_id = 0;  // the bridge's
  std::optional<online::PeerId> peer;
  bool welcomed = false;

 private:
  void Read();
  void OnRead(beast::error_code error);
  void Queue(online::Bytes bytes);
  // All waiting messages but the one being written.
  void DropWaiting();
  void WriteNext();
  void Gone(const std::string& why);

  SessionBridge& bridge_;
  std::string address_;
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  asio::steady_timer hello_timer_;
  std::deque<online::Bytes> queue_;
  std::size_t queued_bytes_ = 0;
  bool catching_up_ = false;
  std::size_t log_sent_ = 0;  // how much of the log the catch-up has sent
  std::chrono::steady_clock::time_point catch_up_began_;
  bool writing_ = false;
  bool closing_ = false;
  bool gone_ = false;
};

}  // namespace vingurkas::server
