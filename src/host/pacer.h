#pragma once
// Keeps virtual time in step with wall time: the window waits at sync points until the
// wall clock has caught up with the game. Wall time is in nanoseconds from any fixed
// point of a steady clock.
#include <atomic>
#include <chrono>
#include <cstdint>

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
  // When wall time has run this far ahead of the game, the computer has fallen behind:
  // the difference is forgiven instead of being made up by running fast later. Less
  // than that (a slow frame, a busy moment) is made up at once.
  static constexpr std::int64_t kMaxLagNanoseconds = 50'000'000;

  Pacer(std::int64_t wall_ns, VirtualTime virtual_now) { Rebase(wall_ns, virtual_now); }

  // How long to wait at `wall_ns` until wall time reaches `virtual_now`; 0 when it has.
  std::int64_t WaitNanoseconds(std::int64_t wall_ns, VirtualTime virtual_now);

  // From here on `virtual_now` stands for `wall_ns`.
  void Rebase(std::int64_t wall_ns, VirtualTime virtual_now) {
    anchor_wall_ns_ = wall_ns;
    anchor_virtual_ = virtual_now;
  }

  // The wall time that virtual time `at` stands for.
  std::int64_t WallAt(VirtualTime at) const;
  // The virtual time that wall time `wall_ns` stands for.
  double VirtualAt(std::int64_t wall_ns) const;

 private:
  std::int64_t anchor_wall_ns_ = 0;
  VirtualTime anchor_virtual_ = 0;
};

}  // namespace vingurkas
