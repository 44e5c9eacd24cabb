#pragma once
// What the online tests' stand-ins for a network (a slow path, a TLS front) have in
// common: a port on 127.0.0.1 that takes only a few connections, and a thread of their
// own that ends with them (never by a time of its own, which a slow run could outlast).
#include <utility>

#include <boost/asio.hpp>

#include <cstdint>
#include <functional>
#include <thread>

namespace vingurkas::testing {

class LoopbackListener {
 public:
  using tcp = boost::asio::ip::tcp;

  explicit LoopbackListener(int connection_limit) : connections_left_(connection_limit) {
    acceptor_.open(tcp::v4());
    acceptor_.bind({boost::asio::ip::make_address("127.0.0.1"), 0});
    acceptor_.listen();
  }
  // Ends the thread first: what its handlers use outlives it.
  ~LoopbackListener() {
    io_.stop();
    if (thread_.joinable()) thread_.join();
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // Takes connections from now on, each handed to `take` on the listener's thread.
  void Start(std::function<void(tcp::socket)> take) {
    take_ = std::move(take);
    Accept();
    thread_ = std::thread([this] { io_.run(); });
  }

  boost::asio::io_context& Io() { return io_; }
  std::uint16_t Port() const { return acceptor_.local_endpoint().port(); }

 private:
  void Accept() {
    acceptor_.async_accept([this](boost::system::error_code error, tcp::socket socket) {
      if (error) return;
      if (connections_left_ > 0) {
        --connections_left_;
        take_(std::move(socket));
      }
      Accept();
    });
  }

  boost::asio::io_context io_;
  tcp::acceptor acceptor_{io_};
  int connections_left_;
  std::function<void(tcp::socket)> take_;
  std::thread thread_;
};

}  // namespace vingurkas::testing
