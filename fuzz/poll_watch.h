#pragma once
// Whether the program keeps listening to the players: the longest stretch of virtual
// time in which it did not poll the keyboard. A host calls Observe at every sync point
// and at the end; the polls are counted by the keyboard itself.
//
// The stretches in which the game reads no key by design each last well under the 5 s
// that a player may be kept waiting (the title's drawing 0.36 s; a burst with the next
// cycle's start about 0.64 s; a tone wait at most a clock tick; the last box, the tile
// wipe and the end 2.26 s), so they count like any other stretch. A run that stays
// silent longer is stuck somewhere, for example in hits that repeat without end.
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
