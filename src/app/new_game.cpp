/*
 * Creates a session with one blocking HTTP request and turns the JSON answer into its links. The
 * URL is parsed, its host resolved and the request built once; then a TLS or a plain stream
 * carries it through the shared Exchange template. The first step to fail ends the call without
 * links, so the checks on status, JSON shape and join link run only on an answer read to its end.
 */
#include "app/new_game.h"

#include <nlohmann/json.hpp>

#include <chrono>

#include "host/shown_text.h"
#include "online/beast.h"
#include "online/join_link.h"
#include "online/tls_client.h"

namespace vingurkas {
namespace {

namespace asio = online::asio;
namespace beast = online::beast;
namespace http = online::http;
using online::tcp;

constexpr auto kAnswerTime = std::chrono::seconds(15);
// Bytes of body. A longer answer fails the read, so Exchange gives an error and no answer.
constexpr std::uint64_t kLongestAnswer = 4096;

using Answer = http::response<http::string_body>;

// One request and its answer on a connected stream; the error, if any, in `error`.
template <class Stream>
std::optional<Answer> Exchange(Stream& stream, const http::request<http::string_body>& request, std::string& error) {
  beast::error_code failure;
  http::write(stream, request, failure);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(kLongestAnswer);
  // A failed write skips the read, so the message tells the first failure and not one that
  // followed from it.
  if (!failure) http::read(stream, buffer, parser, failure);
  if (failure) {
    error = "no answer: " + failure.message();
    return std::nullopt;
  }
  return parser.release();
}

}  // namespace

std::optional<server::NewSessionLinks> AskForNewGame(const std::string& url, const server::NewSessionRequest& request,
                                                     std::string& error) {
  const std::optional<server::PublicAddress> address = server::ParsePublicUrl(url, error);
  if (!address) return std::nullopt;
  const std::string where = url;
  asio::io_context io;
  beast::error_code failure;
  tcp::resolver resolver(io);
  const auto found = resolver.resolve(address->host, std::to_string(address->port), failure);
  if (failure) {
    error = where + ": cannot find " + address->host + ": " + failure.message();
    return std::nullopt;
  }
  // The path is joined as it stands, so it has to end in a slash: "/play/" gives "/play/new". 11
  // means HTTP/1.1.
  http::request<http::string_body> ask(http::verb::post, address->path + "new", 11);
  const std::string authority = online::JoinLink{address->host, address->port, "", false, "/"}.Authority();
  ask.set(http::field::host, authority);
  ask.set(http::field::accept, "application/json");
  ask.set(http::field::content_type, "application/x-www-form-urlencoded");
  ask.body() = "seats=" + std::to_string(request.seats) + "&wait=" + (request.wait ? "1" : "0");
  // Comes after the body is set, because Content-Length is taken from it here.
  ask.prepare_payload();
  std::optional<Answer> answer;
  std::string exchange_error;
  if (address->secure) {
    std::unique_ptr<asio::ssl::context> tls = online::MakeTlsContext(error);
    if (!tls) return std::nullopt;
    online::TlsStream stream(io, *tls);
    beast::get_lowest_layer(stream).expires_after(kAnswerTime);
    beast::get_lowest_layer(stream).connect(found, failure);
    // The expected name has to be in place before the handshake, which checks the certificate.
    if (!failure && !online::ExpectHost(stream, address->host, error)) return std::nullopt;
    if (!failure) stream.handshake(asio::ssl::stream_base::client, failure);
    if (failure) {
      error = beast::get_lowest_layer(stream).socket().is_open()
                  ? online::TlsFailure(stream, failure, "https://" + authority)
                  : where + ": cannot reach the server: " + failure.message();
      return std::nullopt;
    }
    answer = Exchange(stream, ask, exchange_error);
  } else {
    beast::tcp_stream stream(io);
    stream.expires_after(kAnswerTime);
    stream.connect(found, failure);
    if (failure) {
      error = where + ": cannot reach the server: " + failure.message();
      return std::nullopt;
    }
    answer = Exchange(stream, ask, exchange_error);
  }
  if (!answer) {
    error = where + ": " + exchange_error;
    return std::nullopt;
  }
  // Only 200 counts, so a redirect or a 201 is refused too. The message quotes the body's first
  // line, or all of it when it has no line break.
  if (answer->result() != http::status::ok) {
    std::string said = answer->body().substr(0, answer->body().find('\n'));
    error = where + ": the server made no session: " + std::to_string(answer->result_int()) + " " + Escaped(said);
    return std::nullopt;
  }
  // With exceptions off, malformed text gives a discarded value, which is_object() refuses. Each
  // contains() precedes its [], which on a const object needs the key to exist.
  const nlohmann::json links = nlohmann::json::parse(answer->body(), nullptr, false);
  if (!links.is_object() || !links.contains("join") || !links["join"].is_string() || !links.contains("page") ||
      !links["page"].is_string()) {
    error = where + ": the server's answer is not a new session's links";
    return std::nullopt;
  }
  std::string link_error;
  // Only the check matters here: the parsed link is dropped and the text returned.
  if (!online::ParseJoinLink(links["join"].get<std::string>(), link_error)) {
    error = where + ": the server gave a link that cannot be joined: " + link_error;
    return std::nullopt;
  }
  return server::NewSessionLinks{links["join"].get<std::string>(), links["page"].get<std::string>()};
}

}  // namespace vingurkas
