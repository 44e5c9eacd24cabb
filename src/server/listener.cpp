/*
 * Opens a port and runs an accept loop in which each handler starts the next accept, until Close.
 * The handler holds a bare `this`, so the listener must outlive it.
 */
#include "server/listener.h"


namespace vingurkas::server {

std::optional<std::string> Listener::Open(const tcp::endpoint& endpoint) {
  beast::error_code error;
  acceptor_.open(endpoint.protocol(), error);
  if (!error) acceptor_.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) acceptor_.bind(endpoint, error);
  if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
  // Read back after binding, since port 0 lets the system choose.
  if (!error) port_ = acceptor_.local_endpoint(error).port();
  if (error) return error.message();
  return std::nullopt;
}

void Listener::Accept() {
  acceptor_.async_accept([this](beast::error_code error, tcp::socket socket) {
    if (error) {
      if (!closed_) Accept();
      return;
    }
    take_(std::move(socket));
    Accept();
  });
}

void Listener::Close() {
  // Set first, so the aborted accept does not start another.
  closed_ = true;
  beast::error_code ignored;
  acceptor_.close(ignored);
}

}  // namespace vingurkas::server
