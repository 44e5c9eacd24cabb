#pragma once
// Keeps virtual time in step with wall time: the window waits at sync points until the
// wall clock has caught up with the game. Wall time is in nanoseconds from any fixed
// point of a steady clock.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "services/virtual_time.h"

namespace vingurkas {

// Now on the steady clock, for the pacer and the sound.
inline std::int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The wall time a paced host keeps the game in step with. Steady, it is the steady
// clock and a wait takes its time. Jumping, it is a clock of the host's own that stands
// still while the game works and jumps over each wait at once: a test that is not about
// wall time then runs the game at its intended pace in virtual time, as fast as the
// computer allows, and a loaded computer cannot make it fall behind.
class WallClock {
 public:
  enum class Kind { Steady, Jumping };
  explicit WallClock(Kind kind) : jumping_(kind == Kind::Jumping) {}

  std::int64_t Nanoseconds() const { return jumping_ ? jumped_ns_.load() : SteadyNanoseconds(); }
  bool Jumps() const { return jumping_; }
  // A jumping clock moves on by a wait of `wait_ns`, which is then over.
  void Jump(std::int64_t wait_ns) { jumped_ns_ += wait_ns; }

 private:
  const bool jumping_;
  // Read by the sound device's thread too.
  std::atomic<std::int64_t> jumped_ns_{0};
};

class Pacer {
 public:
  // Alone: when wall time has run this far ahead of the game, the computer has fallen
  // behind: the difference is forgiven instead of being made up by running fast later.
  // Less than that (a slow frame, a busy moment) is made up at once.
  static constexpr std::int64_t kMaxLagNanoseconds = 50'000'000;
  // Online: a game behind the session's time runs this much faster than wall time
  // until it is back (5 / 4), so that no picture jumps and a tone sounds only a little
  // high; a game of a computer too slow for that gets on as well as it can.
  static constexpr std::int64_t kCatchUpNumerator = 5;
  static constexpr std::int64_t kCatchUpDenominator = 4;
  // Online: the most the game makes up, two seconds of running fast. A game more than
  // this behind a frontier that is further still runs as fast as it can anyway (see
  // kCatchUpBehind); behind the session's time by more with the frontier near, the
  // whole session was held (a seat away, every seat waiting for one, a laptop's lid
  // closed for minutes): nobody is ahead to catch up with, and the rest is forgiven.
  static constexpr VirtualTime kMostMadeUp = kBaseRateHz / 2;

  Pacer(std::int64_t wall_ns, VirtualTime virtual_now) { Rebase(wall_ns, virtual_now); }

  // Alone: how long to wait at `wall_ns` until wall time reaches `virtual_now`; 0 when
  // it has.
  std::int64_t WaitNanoseconds(std::int64_t wall_ns, VirtualTime virtual_now);

  // Online, where the pacer keeps the session's time, which runs on whatever the game
  // does (a wait on the frontier, a key): how long to wait at `wall_ns` before the game
  // goes on from `virtual_now`. Behind the session's time, the game catches up at the
  // pace above. `seats_reached` is how far every seat's game has surely come, as the
  // session's frontier shows (none once the session has no frontier): the session's
  // time is never behind it, and a lag forgiven is forgiven down to it.
  std::int64_t WaitInSession(std::int64_t wall_ns, VirtualTime virtual_now, std::optional<VirtualTime> seats_reached);

  // From here on `virtual_now` stands for `wall_ns`.
  void Rebase(std::int64_t wall_ns, VirtualTime virtual_now) {
    anchor_ = {wall_ns, virtual_now};
    catching_up_.reset();
  }

  // The wall time that virtual time `at` stands for, as the game is paced now.
  std::int64_t WallAt(VirtualTime at) const;
  // The virtual time that wall time `wall_ns` stands for, as the game is paced now.
  double VirtualAt(std::int64_t wall_ns) const;

 private:
  // A point where wall time and virtual time meet.
  struct Anchor {
    std::int64_t wall_ns = 0;
    VirtualTime virtual_time = 0;
  };

  // The wall time at which the game that ran from `from` at the faster pace reaches `at`.
  static std::int64_t FastWallAt(const Anchor& from, VirtualTime at);

  Anchor anchor_;  // alone the game's pace; online the session's time
  // Online, while the game catches up: where it was when it began to, on the faster pace.
  std::optional<Anchor> catching_up_;
};

}  // namespace vingurkas
