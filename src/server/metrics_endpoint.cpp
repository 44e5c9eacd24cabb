/*
 * Serves scrapes on a listener of its own: each accepted socket becomes a MetricsRequest that
 * reads one request and hands its answer to AnswerAndClose. The requests share the endpoint's page
 * function and its open_ counter by reference, so the endpoint has to outlive them. A request
 * raises the counter when it is built and lowers it in Done, and the accept handler compares it
 * with kMostOpen before it builds another.
 */
#include "server/metrics_endpoint.h"

#include <chrono>
#include <memory>

#include "server/http_answers.h"

namespace vingurkas::server {
namespace {

constexpr auto kRequestTime = std::chrono::seconds(5);
// A scraper or two, and an operator's curl.
constexpr int kMostOpen = 8;

class MetricsRequest : public std::enable_shared_from_this<MetricsRequest> {
 public:
  MetricsRequest(tcp::socket socket, std::function<std::string()>& page, int& open)
      : stream_(std::move(socket)), page_(page), open_(open) {
    ++open_;
  }
  void Start() {
    parser_.header_limit(4096);
    stream_.expires_after(kRequestTime);
    // The captured pointer is what keeps the request alive while the read is pending, as the
    // accept handler drops its own once Start returns.
    http::async_read(stream_, buffer_, parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return self->Done();
      self->Answer();
    });
  }
  void Done() {
    // A second call must not lower the shared counter twice for one connection.
    if (done_) return;
    done_ = true;
    --open_;
  }

 private:
  void Answer() {
    const auto& request = parser_.get();
    const std::string_view target(request.target().data(), request.target().size());
    // The whole target is compared, so /metrics?x=1 gets the 404 too.
    if (target != "/metrics") {
      return AnswerAndClose(shared_from_this(), stream_, RefusalAnswer({http::status::not_found, "only /metrics"}));
    }
    if (request.method() != http::verb::get) {
      return AnswerAndClose(shared_from_this(), stream_,
                            RefusalAnswer({http::status::method_not_allowed, "only GET"}));
    }
    AnswerAndClose(shared_from_this(), stream_,
                   TextAnswer(http::status::ok, page_(), "text/plain; version=0.0.4; charset=utf-8"));
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  http::request_parser<http::empty_body> parser_;
  std::function<std::string()>& page_;
  int& open_;
  bool done_ = false;
};

}  // namespace

MetricsEndpoint::MetricsEndpoint(asio::io_context& io, std::function<std::string()> page)
    : page_(std::move(page)), listener_(io, [this](tcp::socket socket) {
        // With 8 open, a ninth socket is closed unanswered.
        if (open_ >= kMostOpen) {
          beast::error_code ignored;
          socket.close(ignored);
          return;
        }
        std::make_shared<MetricsRequest>(std::move(socket), page_, open_)->Start();
      }) {}

std::optional<std::string> MetricsEndpoint::Open(const tcp::endpoint& endpoint) {
  std::optional<std::string> refused = listener_.Open(endpoint);
  if (!refused) listener_.Accept();
  return refused;
}

}  // namespace vingurkas::server
