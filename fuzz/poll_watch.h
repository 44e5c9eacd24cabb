#pragma once
// Whether the program keeps listening to the players: the longest stretch of virtual
// time in which it did not poll the keyboard. A host calls Observe at every sync point
// and at the end; the polls are counted by the keyboard itself.
//
// The stretches in which the game reads no key by design (the title's drawing, a
// burst, a tone wait, the tile wipe) each last well under the 5 s that a player may be
// kept waiting, so they count like any other; a run that stays silent longer is stuck
// somewhere, for example in hits that repeat without end.
#include <cstdint>

#include "services/machine.h"

namespace vingurkas::fuzz {

inline constexpr VirtualTime kLongestAllowedSilence = 5 * kBaseRateHz;

class PollWatch {
 public:
  // Sync points come about once a virtual millisecond, so the stretches are measured to
  // about that (a single long charge, such as a tone wait, moves the next one on).
  void Observe(const Machine& machine) {
    const VirtualTime now = machine.Now();
    if (machine.keyboard.polls != polls_seen_) {
      polls_seen_ = machine.keyboard.polls;
      last_poll_at_ = now;
      return;
    }
    if (now - last_poll_at_ > longest_) {
      longest_ = now - last_poll_at_;
      longest_ends_at_ = now;
    }
  }

  VirtualTime LongestSilence() const { return longest_; }
  // Where the longest stretch had got to when it was measured.
  VirtualTime LongestSilenceEndsAt() const { return longest_ends_at_; }
  bool Silent() const { return longest_ > kLongestAllowedSilence; }

 private:
  std::uint64_t polls_seen_ = 0;
  VirtualTime last_poll_at_ = 0;
  VirtualTime longest_ = 0;
  VirtualTime longest_ends_at_ = 0;
};

}  // namespace vingurkas::fuzz
