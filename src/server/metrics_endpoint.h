#pragma once
// The metrics port: GET /metrics answers the server's figures in Prometheus's text
// format, on an address of the operator's (loopback, a private network) apart from the
// public one, so that players never see them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "server/beast.h"
#include "server/listener.h"

namespace vingurkas::server {

class MetricsEndpoint {
 public:
  MetricsEndpoint(asio::io_context& io, std::function<std::string()> page);
  std::optional<std::string> Open(const tcp::endpoint& endpoint);
  std::uint16_t Port() const { return listener_.Port(); }
  void Close() { listener_.Close(); }

 private:
  std::function<std::string()> page_;
  Listener listener_;
  int open_ = 0;
};

}  // namespace vingurkas::server
