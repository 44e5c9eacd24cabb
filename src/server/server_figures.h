#pragma once
// What the server counts as it runs, for its metrics page: plain numbers the server
// bumps as things happen, written out in Prometheus's format only when asked.
#include <cstdint>
#include <map>
#include <string>

#include "server/prometheus_text.h"

namespace vingurkas::server {

struct ServerFigures {
  std::size_t sessions_open = 0;
  std::uint64_t sessions_created = 0;
  std::map<std::string, std::uint64_t> sessions_ended;  // by a one-word reason
  std::size_t seats = 0;     // peers now, by role
  std::size_t watchers = 0;
  std::uint64_t messages_sent = 0;
  std::uint64_t bytes_sent = 0;
  std::map<std::string, std::uint64_t> refusals;  // by a one-word reason
  // From a late joiner's welcome until it has caught up with the session.
  Histogram catch_up_seconds{{0.01, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30}};
  // How long the frontier stood still while a seat held it back.
  Histogram frontier_wait_seconds{{0.001, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 3}};
  bool draining = false;
};

// The metrics page; `instance` labels every sample when the server has a name.
std::string MetricsText(const ServerFigures& figures, const std::string& instance);

}  // namespace vingurkas::server
