#pragma once
// A web server before the relay whose relay is not there yet: it answers its first
// connections as nginx answers when nothing listens behind it (502 Bad Gateway, an HTML
// page), and passes the later ones on to the relay byte for byte.
#include <utility>

#include <boost/asio.hpp>

#include "loopback_listener.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>

namespace vingurkas::testing {

class GatewayFront {
 public:
  using tcp = boost::asio::ip::tcp;

  // The page a proxy gives, with a control byte in it, as a hostile one might send.
  static std::string BadGateway() {
    const std::string page = "<html>\x1b[31m<head><title>502 Bad Gateway</title></head>\n<body></body></html>\n";
    return "HTTP/1.1 502 Bad Gateway\r\nServer: nginx\r\nContent-Type: text/html\r\nContent-Length: " +
           std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
  }

  GatewayFront(std::uint16_t relay_port, int bad_answers)
      : relay_(boost::asio::ip::make_address("127.0.0.1"), relay_port), bad_left_(bad_answers), listener_(64) {
    listener_.Start([this](tcp::socket socket) {
      if (bad_left_ > 0) {
        --bad_left_;
        std::make_shared<Answer>(std::move(socket), answered_)->Start();
      } else {
        std::make_shared<Passage>(std::move(socket), relay_)->Start();
      }
    });
  }

  std::uint16_t Port() const { return listener_.Port(); }
  // How many connections it has answered with its page so far.
  int Answered() const { return answered_; }

 private:
  // Reads the request's header, answers the page and closes.
  struct Answer : std::enable_shared_from_this<Answer> {
    Answer(tcp::socket accepted, std::atomic<int>& answered) : socket(std::move(accepted)), count(answered) {}
    void Start() {
      boost::asio::async_read_until(socket, request, "\r\n\r\n", [self = shared_from_this()](boost::system::error_code error, std::size_t) {
        if (error) return;
        boost::asio::async_write(self->socket, boost::asio::buffer(self->answer),
                                 [self](boost::system::error_code, std::size_t) {
                                   ++self->count;
                                   boost::system::error_code ignored;
                                   self->socket.shutdown(tcp::socket::shutdown_both, ignored);
                                 });
      });
    }
    tcp::socket socket;
    boost::asio::streambuf request;
    std::string answer = BadGateway();
    std::atomic<int>& count;
  };

  // Both directions copied as they come, until either side closes.
  struct Passage : std::enable_shared_from_this<Passage> {
    Passage(tcp::socket accepted, const tcp::endpoint& relay_at)
        : client(std::move(accepted)), relay(client.get_executor()), target(relay_at) {}
    void Start() {
      relay.async_connect(target, [self = shared_from_this()](boost::system::error_code error) {
        if (error) return self->Close();
        self->Copy(self->client, self->relay, self->upstream);
        self->Copy(self->relay, self->client, self->downstream);
      });
    }
    void Copy(tcp::socket& from, tcp::socket& to, std::array<char, 4096>& buffer) {
      from.async_read_some(boost::asio::buffer(buffer), [self = shared_from_this(), &from, &to, &buffer](
                                                            boost::system::error_code error, std::size_t n) {
        if (error) return self->Close();
        boost::asio::async_write(to, boost::asio::buffer(buffer.data(), n),
                                 [self, &from, &to, &buffer](boost::system::error_code write_error, std::size_t) {
                                   if (write_error) return self->Close();
                                   self->Copy(from, to, buffer);
                                 });
      });
    }
    void Close() {
      boost::system::error_code ignored;
      client.close(ignored);
      relay.close(ignored);
    }
    tcp::socket client;
    tcp::socket relay;
    tcp::endpoint target;
    std::array<char, 4096> upstream{};
    std::array<char, 4096> downstream{};
  };

  tcp::endpoint relay_;
  int bad_left_;  // on the listener's thread only
  std::atomic<int> answered_{0};
  LoopbackListener listener_;
};

}  // namespace vingurkas::testing
