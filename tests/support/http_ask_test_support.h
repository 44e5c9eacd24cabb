#pragma once
// One HTTP request from a test and its answer, over a plain connection or TLS, its
// target sent exactly as given.
#include <sys/socket.h>

#include <string>
#include <utility>
#include <vector>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace vingurkas::testing {

struct HttpAnswer {
  unsigned status = 0;  // 0: no answer
  std::string type;
  std::string body;
  std::string retry_after;
  std::string location;
  std::string allow;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

template <class Stream>
HttpAnswer Exchange(Stream& stream, boost::beast::http::verb method, const std::string& target, const std::string& body,
                    const HttpHeaders& headers) {
  namespace http = boost::beast::http;
  http::request<http::string_body> request(method, target, 11);
  request.set(http::field::host, "localhost");
  // set replaces a field of the same name, so a caller may override host, and of two equal names
  // the last one counts.
  for (const auto& [name, value] : headers) request.set(name, value);
  if (!body.empty()) request.set(http::field::content_type, "application/x-www-form-urlencoded");
  request.body() = body;
  // Derives Content-Length from the body, so it has to follow the body's assignment.
  request.prepare_payload();
  boost::system::error_code error;
  http::write(stream, request, error);
  if (error) return {};
  boost::beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // 1 << 24 is 16777216 bytes; a longer body fails the read and gives status 0.
  parser.body_limit(std::uint64_t{1} << 24);
  // An answer to HEAD may state a Content-Length yet carries no body; without this the read would
  // wait for bytes that never come.
  parser.skip(method == http::verb::head);
  http::read(stream, buffer, parser, error);
  if (error && error != http::error::end_of_stream) return {};
  const auto& response = parser.get();
  // A header that is absent comes out as an empty string.
  const auto field = [&response](http::field name) { return std::string(response[name]); };
  return {response.result_int(),
          field(http::field::content_type),
          response.body(),
          field(http::field::retry_after),
          field(http::field::location),
          field(http::field::allow)};
}

inline void LimitWaits(int socket) {
  const timeval limit{10, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

// To 127.0.0.1:port in the clear.
inline HttpAnswer Ask(std::uint16_t port, boost::beast::http::verb method, const std::string& target,
                      const std::string& body = {}, const HttpHeaders& headers = {}) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  boost::system::error_code error;
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), port}, error);
  if (error) return {};
  LimitWaits(socket.native_handle());
  return Exchange(socket, method, target, body, headers);
}

// To 127.0.0.1:port over TLS, the certificate checked against `trusted` (a PEM file) for
// localhost; from the loopback address `from` when one is given (127.0.0.2 and on: other
// clients, as far as a limit per address can tell).
inline HttpAnswer AskOverTls(std::uint16_t port, const std::string& trusted, boost::beast::http::verb method,
                             const std::string& target, const std::string& body = {}, const HttpHeaders& headers = {},
                             const std::string& from = {}) {
  boost::asio::io_context io;
  boost::asio::ssl::context tls(boost::asio::ssl::context::tls_client);
  // This overload throws when the file cannot be loaded, unlike the network steps below.
  tls.load_verify_file(trusted);
  tls.set_verify_mode(boost::asio::ssl::verify_peer);
  tls.set_verify_callback(boost::asio::ssl::host_name_verification("localhost"));
  boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream(io, tls);
  boost::system::error_code error;
  if (!from.empty()) {
    stream.lowest_layer().open(boost::asio::ip::tcp::v4(), error);
    // Binding needs an open socket and must come before connecting; port 0 lets the system pick
    // one.
    if (!error) stream.lowest_layer().bind({boost::asio::ip::make_address(from), 0}, error);
    if (error) return {};
  }
  stream.lowest_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port}, error);
  if (error) return {};
  LimitWaits(stream.lowest_layer().native_handle());
  // Asio does not send the server name by itself, and it travels in the first handshake message,
  // so it is set before the handshake.
  SSL_set_tlsext_host_name(stream.native_handle(), "localhost");
  stream.handshake(boost::asio::ssl::stream_base::client, error);
  if (error) return {};
  return Exchange(stream, method, target, body, headers);
}

}  // namespace vingurkas::testing
