#pragma once
// Connections that anyone who can reach a port may open and then leave hanging: each
// from a source address of the test's choosing (all of 127.0.0.0/8 is this computer's
// own), having said only what the test gives it, and reading nothing of the answer
// until the test asks for it.
#include <memory>
#include <string>
#include <vector>

#include <boost/asio.hpp>

namespace vingurkas::testing {

class IdleConnections {
 public:
  // `count` connections from `from` to this computer's `port`, each of which sends `says`
  // (nothing, half a header, a whole request whose answer it will not read).
  void Open(const std::string& port, const std::string& from, int count, const std::string& says = "") {
    namespace asio = boost::asio;
    const asio::ip::tcp::endpoint to(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(port)));
    for (int i = 0; i < count; ++i) {
      auto socket = std::make_unique<asio::ip::tcp::socket>(io_);
      socket->open(asio::ip::tcp::v4());
      // A window too small for any file, so that an answer stays stuck in the sender.
      socket->set_option(asio::socket_base::receive_buffer_size(4096));
      socket->bind({asio::ip::make_address(from), 0});
      socket->connect(to);
      if (!says.empty()) asio::write(*socket, asio::buffer(says));
      sockets_.push_back(std::move(socket));
    }
  }

  // Reads what each connection is answered, in the order they were opened, until the
  // other end has closed it.
  std::vector<std::string> Answers() {
    std::vector<std::string> answers;
    for (const auto& socket : sockets_) {
      std::string answer;
      boost::system::error_code error;
      boost::asio::read(*socket, boost::asio::dynamic_buffer(answer), error);
      answers.push_back(std::move(answer));
    }
    return answers;
  }

 private:
  boost::asio::io_context io_;
  std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> sockets_;
};

}  // namespace vingurkas::testing
