#include "server/full_answer.h"

#include <array>
#include <chrono>
#include <memory>

namespace vingurkas::server {
namespace {

// So many full answers at once at most; past them a connection is only closed.
constexpr int kMaxFullAnswers = 16;
// Long enough for the client's request to come in and be let go, so that closing does
// not reset the link before the client has read the answer.
constexpr auto kFullAnswerTime = std::chrono::seconds(2);

class FullAnswer : public std::enable_shared_from_this<FullAnswer> {
 public:
  FullAnswer(tcp::socket socket, int& in_flight) : stream_(std::move(socket)), in_flight_(in_flight) { ++in_flight_; }
  ~FullAnswer() { --in_flight_; }
  FullAnswer(const FullAnswer&) = delete;
  FullAnswer& operator=(const FullAnswer&) = delete;

  void Start() {
    response_.set(http::field::content_type, "text/plain; charset=utf-8");
    response_.body() = "the relay is full\n";
    response_.keep_alive(false);
    response_.prepare_payload();
    stream_.expires_after(kFullAnswerTime);
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return;
      beast::error_code ignored;
      self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      self->Drain();
    });
  }

 private:
  // Reads what the client sent until it closes or the time is up.
  void Drain() {
    stream_.async_read_some(asio::buffer(scrap_), [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (!error) self->Drain();
    });
  }

  beast::tcp_stream stream_;
  int& in_flight_;
  http::response<http::string_body> response_{http::status::service_unavailable, 11};
  std::array<char, 512> scrap_{};
};

}  // namespace

void AnswerFull(tcp::socket socket, int& in_flight) {
  if (in_flight >= kMaxFullAnswers) {
    beast::error_code ignored;
    socket.close(ignored);
    return;
  }
  std::make_shared<FullAnswer>(std::move(socket), in_flight)->Start();
}

}  // namespace vingurkas::server
