#pragma once
// Takes the connections that come to a port and hands each to `take` (which gives it an
// HTTP session of its own, or closes it when there is no room).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "server/beast.h"

namespace vingurkas::server {

class Listener {
 public:
  Listener(asio::io_context& io, std::function<void(tcp::socket)> take) : acceptor_(io), take_(std::move(take)) {}
  // Why the port cannot be had, if it cannot.
  std::optional<std::string> Open(const tcp::endpoint& endpoint);
  // The port opened (the one the system picked, for port 0), also once closed.
  std::uint16_t Port() const { return port_; }
  void Accept();
  void Close();

 private:
  tcp::acceptor acceptor_;
  std::function<void(tcp::socket)> take_;
  std::uint16_t port_ = 0;
  bool closed_ = false;
};

}  // namespace vingurkas::server
