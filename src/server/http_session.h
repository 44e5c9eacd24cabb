#pragma once
// One connection from its HTTP request to its answer: the page's files, a browser sent
// on to the page, the refusals; a request to upgrade with the right key hands the socket
// to a WebSocket session.
#include <memory>
#include <string>
#include <string_view>

#include "server/beast.h"
#include "server/keyless_share.h"

namespace vingurkas::server {

class RefusalLog;
class SessionBridge;

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // Until it has shown the key it has a place in `keyless`; its refusals go to `refusals`.
  HttpSession(SessionBridge& bridge, KeylessShare& keyless, RefusalLog& refusals, tcp::socket socket);
  void Start();
  void Done();
  // Closes it: it had to make room, or the relay is closing.
  void GiveUp(KeylessShare::Why why);

 private:
  using Request = http::request<http::empty_body>;
  void OnRequest(beast::error_code error);
  void RefuseRequest(http::status status, const std::string& reason, bool only_get = false);
  void ServeFile(const Request& request, std::string_view path);
  void AnswerPlainRequest(const Request& request);
  void Upgrade();

  SessionBridge& bridge_;
  KeylessShare& keyless_;
  RefusalLog& refusals_;
  KeylessShare::Place place_ = 0;
  std::string address_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  http::request_parser<http::empty_body> parser_;
  bool done_ = false;
  bool given_up_ = false;
};

}  // namespace vingurkas::server
