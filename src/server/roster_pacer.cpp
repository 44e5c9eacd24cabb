/*
 * Decides when a changed roster may go out: an unsent change inside the interval is marked as
 * held, and HeldUntil turns that mark into a time.
 */
#include "server/roster_pacer.h"

namespace vingurkas::server {

std::optional<online::Roster> RosterPacer::Due(const online::Roster& current, Clock::time_point now) {
  held_ = false;
  if (sent_ == current) return std::nullopt;
  if (sent_ && now < sent_at_ + interval_) {
    held_ = true;
    return std::nullopt;
  }
  sent_ = current;
  sent_at_ = now;
  return current;
}

std::optional<RosterPacer::Clock::time_point> RosterPacer::HeldUntil() const {
  if (!held_) return std::nullopt;
  return sent_at_ + interval_;
}

}  // namespace vingurkas::server
