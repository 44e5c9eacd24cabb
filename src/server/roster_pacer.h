#pragma once
// The roster goes to every peer when it changes, but at most once an interval: when a
// hundred watchers come and go, the peers hear where it ends, not every step on the way.
#include <chrono>
#include <optional>

#include "online/protocol.h"

namespace vingurkas::server {

class RosterPacer {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RosterPacer(Clock::duration interval) : interval_(interval) {}
  // The roster to send now: `current`, when it is not the one last sent and the
  // interval since that send has passed.
  std::optional<online::Roster> Due(const online::Roster& current, Clock::time_point now);
  // When to look again, while a changed roster is held back.
  std::optional<Clock::time_point> HeldUntil() const;

 private:
  Clock::duration interval_;
  std::optional<online::Roster> sent_;
  Clock::time_point sent_at_;
  bool held_ = false;
};

}  // namespace vingurkas::server
