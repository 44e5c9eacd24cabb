#pragma once
// A TCP proxy on this computer that holds every chunk of bytes for a while before passing
// it on, as a long or uneven network path would: a fixed lag plus a random extra, drawn
// from a seeded generator so that a test sees the same lags each time. A chunk never
// overtakes the one before it in its direction, as on one TCP connection.
#include <utility>

#include <boost/asio.hpp>

#include "loopback_listener.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vingurkas::testing {

class DelayProxy {
 public:
  using Clock = std::chrono::steady_clock;
  // Each chunk, in each direction, waits `base` plus up to `jitter` more.
  struct Lag {
    std::chrono::microseconds base;
    std::chrono::microseconds jitter;
  };

  DelayProxy(std::uint16_t target_port, Lag lag, std::uint32_t seed, int connection_limit = 16)
      : target_(boost::asio::ip::make_address("127.0.0.1"), target_port),
        lag_(lag),
        random_(seed),
        listener_(connection_limit) {
    listener_.Start([this](tcp::socket socket) {
      const std::uint32_t seed_a = random_();
      const std::uint32_t seed_b = random_();
      const auto connection = std::make_shared<Connection>(std::move(socket), lag_, seed_a, seed_b);
      open_.push_back(connection);
      connection->Start(target_);
    });
  }

  std::uint16_t Port() const { return listener_.Port(); }

  // Breaks every connection open now, as a network that goes away does; new connections
  // pass again. `far_side_hears`: the target's side is closed too, else it is left open
  // and silent, as a path that went dead without a word leaves it.
  void Cut(bool far_side_hears) {
    std::promise<void> done;
    boost::asio::post(listener_.Io(), [&] {
      for (const std::weak_ptr<Connection>& weak : open_) {
        if (const auto connection = weak.lock()) connection->Cut(far_side_hears);
      }
      open_.clear();
      done.set_value();
    });
    done.get_future().wait();
  }
  // `link` (ws://HOST:PORT/KEY) led through this proxy instead.
  std::string Through(const std::string& link) const {
    const std::size_t colon = link.rfind(':');
    const std::size_t slash = link.find('/', colon);
    return link.substr(0, colon + 1) + std::to_string(Port()) + link.substr(slash);
  }

 private:
  using tcp = boost::asio::ip::tcp;

  // One direction of one connection: chunks read from `from` wait their time, in order,
  // and are then written to `to`.
  struct Pipe {
    Pipe(tcp::socket& from_socket, tcp::socket& to_socket, std::uint32_t seed)
        : from(from_socket), to(to_socket), timer(from_socket.get_executor()), random(seed) {}
    tcp::socket& from;
    tcp::socket& to;
    boost::asio::steady_timer timer;
    std::mt19937 random;
    std::array<char, 4096> buffer{};
    std::deque<std::pair<Clock::time_point, std::string>> chunks;
    Clock::time_point last_due{};
    bool delivering = false;
    bool ended = false;
  };

  struct Connection : std::enable_shared_from_this<Connection> {
    Connection(tcp::socket accepted, Lag connection_lag, std::uint32_t seed_a, std::uint32_t seed_b)
        : client(std::move(accepted)),
          server(client.get_executor()),
          lag(connection_lag),
          upstream(client, server, seed_a),
          downstream(server, client, seed_b) {}
    tcp::socket client;
    tcp::socket server;
    Lag lag;
    Pipe upstream;
    Pipe downstream;
    bool cut = false;  // what still comes from the target is read and dropped

    void Cut(bool far_side_hears) {
      if (far_side_hears) return Close();
      cut = true;
      boost::system::error_code ignored;
      client.close(ignored);
      upstream.timer.cancel();
    }

    void Start(const tcp::endpoint& target) {
      server.async_connect(target, [self = shared_from_this()](boost::system::error_code error) {
        if (error) return self->Close();
        self->Read(self->upstream);
        self->Read(self->downstream);
      });
    }
    void Read(Pipe& pipe) {
      pipe.from.async_read_some(boost::asio::buffer(pipe.buffer),
                                [self = shared_from_this(), &pipe](boost::system::error_code error, std::size_t n) {
                                  if (self->cut) {
                                    if (!error) self->Read(pipe);
                                    return;
                                  }
                                  if (error) {
                                    pipe.ended = true;
                                    if (!pipe.delivering) self->Finish(pipe);
                                    return;
                                  }
                                  std::uniform_int_distribution<std::int64_t> extra(0, self->lag.jitter.count());
                                  const Clock::time_point due =
                                      Clock::now() + self->lag.base + std::chrono::microseconds(extra(pipe.random));
                                  pipe.last_due = std::max(pipe.last_due, due);
                                  pipe.chunks.emplace_back(pipe.last_due, std::string(pipe.buffer.data(), n));
                                  if (!pipe.delivering) self->Deliver(pipe);
                                  self->Read(pipe);
                                });
    }
    void Deliver(Pipe& pipe) {
      if (pipe.chunks.empty()) {
        pipe.delivering = false;
        if (pipe.ended) Finish(pipe);
        return;
      }
      pipe.delivering = true;
      pipe.timer.expires_at(pipe.chunks.front().first);
      pipe.timer.async_wait([self = shared_from_this(), &pipe](boost::system::error_code error) {
        if (self->cut) return;
        if (error) return self->Close();
        boost::asio::async_write(pipe.to, boost::asio::buffer(pipe.chunks.front().second),
                                 [self, &pipe](boost::system::error_code write_error, std::size_t) {
                                   if (self->cut) return;
                                   if (write_error) return self->Close();
                                   pipe.chunks.pop_front();
                                   self->Deliver(pipe);
                                 });
      });
    }
    // The far side hears the end only once every chunk before it has arrived.
    void Finish(Pipe& pipe) {
      boost::system::error_code ignored;
      pipe.to.shutdown(tcp::socket::shutdown_send, ignored);
      if (upstream.ended && downstream.ended && !upstream.delivering && !downstream.delivering) Close();
    }
    void Close() {
      boost::system::error_code ignored;
      client.close(ignored);
      server.close(ignored);
      upstream.timer.cancel();
      downstream.timer.cancel();
    }
  };

  tcp::endpoint target_;
  Lag lag_;
  std::mt19937 random_;
  std::vector<std::weak_ptr<Connection>> open_;
  LoopbackListener listener_;  // last: its thread ends before the rest goes
};

}  // namespace vingurkas::testing
