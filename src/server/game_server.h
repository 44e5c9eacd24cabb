#pragma once
// The game server: one long-running process holding many sessions, each with a relay
// session's rules (a bridge of its own), made by POST /new and found by the key their
// links carry. It serves the page at / and below each session's key, answers /healthz,
// keeps its figures for the metrics port, ends sessions past their time, and drains on
// request: no new sessions, the running ones go on for a while, then end with every
// record written. A program runs one until it has drained; a test may run one in its
// own process, on ports of its choosing.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/session.h"
#include "server/address_limiter.h"
#include "server/beast.h"
#include "server/keyless_share.h"
#include "server/listener.h"
#include "server/new_session.h"
#include "server/refusal_log.h"
#include "server/server_figures.h"
#include "server/session_bridge.h"
#include "server/session_registry.h"

namespace vingurkas::server {

struct ServerOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 7723;  // 0 picks a free port
  std::string site;           // the page's folder; empty for none
  // The address the links carry (behind a proxy); empty: the address listened on.
  std::string public_url;
  std::string records;  // a folder for the sessions' records; empty for none
  int max_sessions = 1000;
  std::string metrics_host;  // empty: no metrics port
  std::uint16_t metrics_port = 0;
  std::string instance;  // empty: a server alone
  std::vector<asio::ip::address> trusted_proxies;
  int drain_for_seconds = 600;
  // New sessions one address may make: a burst, then a few a minute.
  double new_sessions_per_minute = 10;
  double new_sessions_burst = 5;
  // Connections that have not shown a session's key (requests, page downloads), all
  // sessions together, and of them from one address.
  KeylessLimits keyless{512, 32};
  // Each session's own: its links, seats and watchers together, and a seat's grace.
  int max_links_per_session = 100;
  int grace_ms = 3000;
  VirtualTime delay = online::kDefaultInputDelay;
};

class GameServer {
 public:
  using Clock = ServerClock;
  // `log` gets one key=value line per event.
  GameServer(ServerOptions options, std::ostream& out, std::ostream& log);
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;
  ~GameServer();

  // Opens the ports and prints where the server is. When it cannot start, says why on
  // `log` and returns the exit status: 2 for a wrong option, 1 for a port it cannot have.
  std::optional<int> Listen();
  std::uint16_t Port() const { return listener_.Port(); }
  std::uint16_t MetricsPort() const;
  // Serves until drained; returns the exit status.
  int Run();
  // From any thread: take no new sessions, let the running ones go on for
  // drain_for_seconds, then end them.
  void Drain();
  asio::io_context& Io() { return io_; }

  // For the server's HTTP sessions.
  struct Room;
  const std::filesystem::path& Site() const { return site_; }
  const std::string& Instance() const { return options_.instance; }
  bool Draining() const { return draining_; }
  // The client's address for the limits: the connection's, or a trusted proxy's word.
  std::string ClientOf(const asio::ip::address& connection, std::string_view real_ip_header) const;
  // POST /new: the answer's status and body, text or JSON.
  struct Made {
    http::status status;
    std::string body;
    bool json = false;
  };
  Made MakeSession(const std::string& client, std::string_view query, std::string_view body, bool json);
  // The session whose key `key` is, if the server holds it.
  SessionBridge* Find(std::string_view key);
  // The record of the session whose key `key` is, so far or, once ended, as written.
  std::optional<std::string> RecordOf(std::string_view key);
  KeylessShare& Keyless() { return keyless_; }
  // Whether `connection` is a proxy whose word on whose request it is counts.
  bool Trusts(const asio::ip::address& connection) const;
  // Logged for each kind (`reason`) at most once a second, with how many it stands for.
  void Refused(const std::string& reason, const std::string& client, const std::string& detail);
  const ServerFigures& Figures();

 private:
  void Sweep();
  void EndRoom(const std::string& key, std::string_view reason_word, std::string_view reason);
  void OnFinished(const std::string& key);
  void FinishIfDrained();
  void Log(const std::string& line);

  ServerOptions options_;
  std::ostream& out_;
  std::ostream& log_;
  asio::io_context io_;
  Listener listener_;
  std::unique_ptr<class MetricsEndpoint> metrics_;
  std::filesystem::path site_;
  std::filesystem::path records_;
  PublicAddress public_address_;
  SessionRegistry<Room> registry_;
  // Ended sessions, kept until no link or timer of theirs can still reach them: their
  // links empty at two sweeps in a row.
  std::vector<std::pair<std::shared_ptr<Room>, int>> retired_;
  // Keys of ended sessions whose records were written, for the page's download.
  std::map<std::string, std::filesystem::path> ended_records_;
  AddressLimiter new_sessions_limit_;
  RefusalLog refusals_;
  KeylessShare keyless_;
  ServerFigures figures_;
  // What the sessions that have ended sent, for the totals.
  std::uint64_t ended_messages_sent_ = 0;
  std::uint64_t ended_bytes_sent_ = 0;
  asio::steady_timer sweep_timer_;
  asio::steady_timer drain_timer_;
  bool draining_ = false;
  bool stopped_ = false;
};

}  // namespace vingurkas::server
