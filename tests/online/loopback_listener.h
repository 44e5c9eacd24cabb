#pragma once
// What the online tests' stand-ins for a network (a slow path, a TLS front) have in
// common: a port on 127.0.0.1 that takes only a few connections, a thread of their own,
// and an end by themselves after their lifetime, so that a test that forgets one leaves
// nothing running.
#include <utility>

#include <boost/asio.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace vingurkas::testing {

class LoopbackListener {
 public:
  using tcp = boost::asio::ip::tcp;

  LoopbackListener(int connection_limit, std::chrono::seconds lifetime)
      : connections_left_(connection_limit), lifetime_(io_) {
    acceptor_.open(tcp::v4());
    acceptor_.bind({boost::asio::ip::make_address("127.0.0.1"), 0});
    acceptor_.listen();
    lifetime_.expires_after(lifetime);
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
    lifetime_.async_wait([this](boost::system::error_code error) {
      if (!error) io_.stop();
    });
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
  boost::asio::steady_timer lifetime_;
  std::function<void(tcp::socket)> take_;
  std::thread thread_;
};

}  // namespace vingurkas::testing
