#pragma once
// A peer for tests that speak to the relay directly: it says exactly the bytes a test
// gives it and reads the relay's messages one by one, each read bounded in time.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "online/beast.h"
#include "online/protocol.h"
#include "online/session.h"

namespace vingurkas::testing {

using online::Bytes;
using online::RelayMessage;

class RawPeer {
 public:
  // No read in these tests may wait for ever: one that gets nothing for `read_limit`
  // ends the link.
  // A `receive_buffer` other than 0 makes the socket's own buffer that small, for a
  // peer that is to fall behind soon.
  RawPeer(const std::string& port, const std::string& target,
          std::chrono::steady_clock::duration read_limit = std::chrono::seconds(5), int receive_buffer = 0)
      : read_limit_(read_limit) {
    online::tcp::resolver resolver(io_);
    auto& socket = online::beast::get_lowest_layer(ws_).socket();
    socket.open(online::tcp::v4());
    if (receive_buffer > 0) socket.set_option(online::asio::socket_base::receive_buffer_size(receive_buffer));
    socket.connect(*resolver.resolve("127.0.0.1", port).begin());
    // Each message goes when it is said, not when the one before is acknowledged.
    socket.set_option(online::tcp::no_delay(true));
    online::websocket::response_type response;
    ws_.async_handshake(response, "127.0.0.1:" + port, target,
                        [this](online::beast::error_code error) { error_ = error; });
    io_.run();
    status_ = response.result_int();
    body_ = response.body();
    ws_.binary(true);
  }
  bool Upgraded() const { return !error_; }
  unsigned Status() const { return status_; }
  const std::string& Body() const { return body_; }

  void Send(const Bytes& bytes) { ws_.write(online::asio::buffer(bytes), error_); }
  void Close() { ws_.close(online::websocket::close_code::normal, error_); }

  // The relay's next message; none once the link has ended, the message is malformed
  // or none has come within the read limit. (Asio's own blocking reads wait for ever
  // whatever the socket's receive timeout says.)
  std::optional<RelayMessage> Next() {
    if (error_) return std::nullopt;
    online::beast::flat_buffer buffer;
    bool read = false;
    ws_.async_read(buffer, [this, &read](online::beast::error_code error, std::size_t) {
      error_ = error;
      read = true;
    });
    io_.restart();
    io_.run_for(read_limit_);
    if (!read) {
      online::beast::get_lowest_layer(ws_).socket().cancel();
      io_.restart();
      io_.run();
      error_ = online::beast::error::timeout;
    }
    if (error_) return std::nullopt;
    const auto data = buffer.cdata();
    return online::DecodeRelayMessage(static_cast<const std::uint8_t*>(data.data()), data.size());
  }

  // The reason of the relay's End message, if the link ends with one.
  std::string LastWord() {
    std::string reason;
    while (!error_) {
      const std::optional<RelayMessage> message = Next();
      if (message && std::holds_alternative<online::End>(*message)) reason = std::get<online::End>(*message).reason;
    }
    return reason;
  }

 private:
  online::asio::io_context io_;
  online::websocket::stream<online::beast::tcp_stream> ws_{io_};
  online::beast::error_code error_;
  std::chrono::steady_clock::duration read_limit_;
  unsigned status_ = 0;
  std::string body_;
};

inline Bytes HelloFrom(online::Role role, const std::string& program = VINGURKAS_VERSION,
                       std::uint16_t protocol = online::kProtocolVersion) {
  return online::Encode(online::PeerMessage{online::Hello{protocol, role, program}});
}

// A seat that types `count` keys a twentieth of a second apart, its horizon following
// each, as many at a time as its allowance lets it, each lot made final before the next;
// returns the log it made. It stops early once `enough` is true of a message it has read.
// Its last horizon is a twentieth of a second past its last key.
inline std::vector<online::LoggedKey> TypeKeys(
    RawPeer& seat, std::size_t count,
    const std::function<bool(const RelayMessage&)>& enough = [](const RelayMessage&) { return false; }) {
  constexpr VirtualTime kApart = kBaseRateHz / 20;
  const auto kLot = static_cast<std::size_t>(online::kKeyBurst);
  std::vector<online::LoggedKey> typed;
  VirtualTime at = kApart;
  while (typed.size() < count) {
    for (std::size_t i = 0; i < kLot && typed.size() < count; ++i, at += kApart) {
      const Key key = Key::Ordinary(static_cast<std::uint8_t>('a' + typed.size() % 26));
      seat.Send(Encode(online::PeerMessage{online::AskKey{at, key}}));
      typed.push_back({at, 1, key});
      // Never further ahead of the frontier than a seat's own time may run.
      seat.Send(Encode(online::PeerMessage{online::Horizon{at}}));
    }
    seat.Send(Encode(online::PeerMessage{online::Horizon{at}}));
    while (const std::optional<RelayMessage> message = seat.Next()) {
      if (enough(*message)) return typed;
      if (const auto* frontier = std::get_if<online::Frontier>(&*message); frontier && frontier->at >= at) break;
    }
  }
  return typed;
}

}  // namespace vingurkas::testing
