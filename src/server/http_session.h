#pragma once
// One connection from its HTTP request to its answer: the page's files, a browser sent
// on to the page, the refusals; a request to upgrade with the right key hands the socket
// to a WebSocket session.
#include <memory>
#include <string>
#include <string_view>

#include "server/beast.h"

namespace vingurkas::server {

class SessionBridge;

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(SessionBridge& bridge, tcp::socket socket);
  void Start();
  void Done();

 private:
  using Request = http::request<http::empty_body>;
  void OnRequest(beast::error_code error);
  void RefuseRequest(http::status status, const std::string& reason, bool only_get = false);
  void ServeFile(const Request& request, std::string_view path);
  void AnswerPlainRequest(const Request& request);
  void Upgrade();

  SessionBridge& bridge_;
  std::string address_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  http::request_parser<http::empty_body> parser_;
  bool done_ = false;
};

}  // namespace vingurkas::server
