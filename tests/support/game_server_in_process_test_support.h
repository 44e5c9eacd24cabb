#pragma once
// A game server in the test's own process, its loop on a thread of its own from Listen
// until it has drained; what it logged is read once the loop has ended.
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "server/game_server.h"

namespace vingurkas::testing {

class GameServerInProcess {
 public:
  // `options` on a free port of this computer, its sessions ended at once by a drain.
  explicit GameServerInProcess(server::ServerOptions options) : server_(WithFreePort(std::move(options)), out_, log_) {
    listen_failed_ = server_.Listen();
    if (!listen_failed_) loop_ = std::thread([this] { server_.Run(); });
  }
  ~GameServerInProcess() { Finish(); }

  bool Listening() const { return !listen_failed_; }
  std::uint16_t Port() const { return server_.Port(); }
  // Drains the server and waits for its loop to end; then its log may be read.
  void Finish() {
    if (!loop_.joinable()) return;
    server_.Drain();
    loop_.join();
  }
  std::string Log() const { return log_.str(); }

 private:
  static server::ServerOptions WithFreePort(server::ServerOptions options) {
    options.host = "127.0.0.1";
    options.port = 0;
    options.drain_for_seconds = 0;
    return options;
  }
  std::ostringstream out_;
  std::ostringstream log_;
  server::GameServer server_;
  std::optional<int> listen_failed_;
  std::thread loop_;
};

}  // namespace vingurkas::testing
