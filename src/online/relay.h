#pragma once
// The relay: one process that the peers of a session connect to over WebSocket. It
// holds the session (the start and the one log of stamped keys) and runs no game.
#include <cstdint>
#include <iosfwd>
#include <string>

#include "online/session.h"

namespace vingurkas::online {

struct RelayOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 7723;  // 0 picks a free port
  SessionOptions session;
  std::string record_path;  // the session as a key script; empty for none
  // A folder whose files (the web page) the relay serves below /KEY/; empty for none.
  std::string site;
  // Open connections, seats and watchers and those still shaking hands together.
  int max_connections = 100;
  // How long a seat that has gone keeps holding the others back, in milliseconds.
  int grace_ms = 3000;
};

// Runs the relay until the session has ended or a signal comes. `out` gets the join
// link first and `session ended at T` last; `log` one line per peer that comes, goes
// or is refused. Returns the exit status.
int RunRelay(const RelayOptions& options, std::ostream& out, std::ostream& log);

}  // namespace vingurkas::online
