#pragma once
// Takes the connections that come to the relay's port, each to an HTTP session of its
// own, while there is room for them.
#include <cstdint>
#include <optional>
#include <string>

#include "server/beast.h"

namespace vingurkas::server {

class SessionBridge;

class Listener {
 public:
  Listener(asio::io_context& io, SessionBridge& bridge) : acceptor_(io), bridge_(bridge) {}
  // Why the port cannot be had, if it cannot.
  std::optional<std::string> Open(const tcp::endpoint& endpoint);
  // The port opened (the one the system picked, for port 0), also once closed.
  std::uint16_t Port() const { return port_; }
  void Accept();
  void Close();

 private:
  tcp::acceptor acceptor_;
  SessionBridge& bridge_;
  std::uint16_t port_ = 0;
  bool closed_ = false;
};

}  // namespace vingurkas::server
