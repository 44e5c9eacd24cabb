#pragma once
// One connection to the game server, from its HTTP request to its answer: POST /new,
// /healthz, the page at / and below each session's key, a session's record, and the
// upgrade of a link with a session's key to that session's WebSocket link. Until then it
// has a place among the connections without a key.
#include <memory>
#include <string>
#include <string_view>

#include "server/beast.h"
#include "server/keyless_share.h"

namespace vingurkas::server {

class GameServer;

class ServerHttpSession : public std::enable_shared_from_this<ServerHttpSession> {
 public:
  ServerHttpSession(GameServer& server, tcp::socket socket);
  void Start();
  void Done();
  // Closes it: it had to make room, or the server is closing.
  void GiveUp(KeylessShare::Why why);

 private:
  using Request = http::request<http::string_body>;
  void OnRequest(beast::error_code error);
  void Refuse(http::status status, const std::string& reason_word, const std::string& reason);
  void AnswerSession(const Request& request, std::string_view key, std::string_view rest);
  void AnswerNew(const Request& request, std::string_view query);
  void AnswerHealth(const Request& request);
  void AnswerFile(const Request& request, std::string_view path);
  void Upgrade(class SessionBridge& bridge);

  GameServer& server_;
  KeylessShare::Place place_ = 0;
  asio::ip::address remote_;
  std::string client_;  // for the limits per address, once its request has said whose it is
  std::string address_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  http::request_parser<http::string_body> parser_;
  bool done_ = false;
  bool given_up_ = false;
};

}  // namespace vingurkas::server
