#pragma once
// The relay: one session that the peers connect to over WebSocket. It holds the session
// (the start and the one log of stamped keys) and runs no game. A program runs one until
// the session ends; a test may run one in its own process, on a port of its choosing.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "online/session.h"
#include "server/beast.h"
#include "server/keyless_share.h"
#include "server/listener.h"
#include "server/refusal_log.h"
#include "server/session_bridge.h"

namespace vingurkas::server {

struct RelayOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 7723;  // 0 picks a free port
  online::SessionOptions session;
  std::string record_path;  // the session as a key script; empty for none
  // A folder whose files (the web page) the relay serves below /KEY/; empty for none.
  std::string site;
  // The session's links, seats and watchers together: a connection that shows the key
  // finds room up to these, whatever those without it do.
  int max_links = 100;
  // Connections that have not shown it: a small share of their own, a part of it per address.
  KeylessLimits keyless;
  // How long a seat that has gone keeps holding the others back, in milliseconds.
  int grace_ms = 3000;
  // The page's address also as a QR code, drawn for a terminal, for a phone's camera.
  bool qr_code = false;
  // Messages waiting for peers that read slowly, all peers together.
  std::size_t max_waiting_bytes = std::size_t{16} << 20;
};

class Relay {
 public:
  // `out` gets the join links first (one for each address of this computer's networks
  // when it listens on all of them), the page's addresses and their QR code when it
  // serves the page, and `session ended at T` last; `log` one line per peer that comes
  // or goes, and refusals, each kind at most once a second.
  Relay(const RelayOptions& options, std::ostream& out, std::ostream& log);
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  // Opens the port and prints the join links. When the relay cannot start, says why on
  // `log` and returns the exit status: 2 for a wrong option, 1 for a port it cannot have.
  std::optional<int> Listen();
  // The port listened on (the one picked, for port 0) and the key, once listening.
  std::uint16_t Port() const { return listener_.Port(); }
  const std::string& AccessKey() const { return bridge_.AccessKey(); }
  // Serves until the session has ended; returns the exit status.
  int Run();
  // Ends the session as its end does; from any thread.
  void Stop();
  // The loop the relay runs on, for what else is to wait on it (signals).
  asio::io_context& Io() { return io_; }

 private:
  void PrintLinks(const asio::ip::address& listened);

  RelayOptions options_;
  std::ostream& out_;
  std::ostream& log_;
  asio::io_context io_;
  SessionBridge bridge_;
  RefusalLog refusals_;
  KeylessShare keyless_;
  Listener listener_;
};

}  // namespace vingurkas::server
