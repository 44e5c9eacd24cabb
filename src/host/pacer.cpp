/*
 * Converts between wall nanoseconds and virtual time along straight lines drawn from anchors, and
 * tells a host how long to wait before the game goes on. The normal line runs from `anchor_`;
 * while an online game catches up, a second, steeper line from `catching_up_` holds it back until
 * the two meet. Both wait methods may move these anchors, so the const conversions answer for the
 * pace the last wait or rebase left.
 */
#include "host/pacer.h"

#include <algorithm>

namespace vingurkas {

namespace {
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr auto kRate = static_cast<std::int64_t>(kBaseRateHz);

// Whole seconds and the rest apart, so that long runs cannot overflow.
std::int64_t NanosecondsOf(std::int64_t units) {
  return units / kRate * kNanosecondsPerSecond + units % kRate * kNanosecondsPerSecond / kRate;
}
std::int64_t UnitsOf(std::int64_t nanoseconds) {
  return nanoseconds / kNanosecondsPerSecond * kRate + nanoseconds % kNanosecondsPerSecond * kRate / kNanosecondsPerSecond;
}
std::int64_t Since(VirtualTime at, VirtualTime from) { return static_cast<std::int64_t>(at) - static_cast<std::int64_t>(from); }
}  // namespace

std::int64_t Pacer::FastWallAt(const Anchor& from, VirtualTime at) {
  // Multiplying before dividing keeps the precision: 500 ms of game time takes 400 ms of wall
  // time.
  return from.wall_ns + NanosecondsOf(Since(at, from.virtual_time)) * kCatchUpDenominator / kCatchUpNumerator;
}

std::int64_t Pacer::WallAt(VirtualTime at) const {
  const std::int64_t on_time = anchor_.wall_ns + NanosecondsOf(Since(at, anchor_.virtual_time));
  // The later of the two wins: the fast line starts behind the normal one, and past their meeting
  // point it would run ahead of it.
  return catching_up_ ? std::max(FastWallAt(*catching_up_, at), on_time) : on_time;
}

double Pacer::VirtualAt(std::int64_t wall_ns) const {
  const double on_time = static_cast<double>(anchor_.virtual_time) + static_cast<double>(wall_ns - anchor_.wall_ns) *
                                                                        static_cast<double>(kRate) / kNanosecondsPerSecond;
  if (!catching_up_) return on_time;
  const double fast = static_cast<double>(catching_up_->virtual_time) +
                      static_cast<double>(wall_ns - catching_up_->wall_ns) * static_cast<double>(kRate) *
                          kCatchUpNumerator / kCatchUpDenominator / kNanosecondsPerSecond;
  return std::min(fast, on_time);
}

std::int64_t Pacer::WaitNanoseconds(std::int64_t wall_ns, VirtualTime virtual_now) {
  const std::int64_t due = WallAt(virtual_now);
  if (wall_ns - due > kMaxLagNanoseconds) {
    Rebase(wall_ns, virtual_now);
    return 0;
  }
  // A smaller lag leaves the anchor alone, so a game 30 ms late gets no wait until it has made up
  // those 30 ms.
  return due > wall_ns ? due - wall_ns : 0;
}

std::int64_t Pacer::WaitInSession(std::int64_t wall_ns, VirtualTime virtual_now,
                                  std::optional<VirtualTime> seats_reached) {
  const std::int64_t session_now =
      static_cast<std::int64_t>(anchor_.virtual_time) + UnitsOf(wall_ns - anchor_.wall_ns);
  if (seats_reached && session_now < static_cast<std::int64_t>(*seats_reached)) {
    anchor_ = {wall_ns, *seats_reached};
  } else if (session_now - static_cast<std::int64_t>(virtual_now) > static_cast<std::int64_t>(kMostMadeUp)) {
    // This may set the session's time back, but not below `seats_reached`, since the branch above
    // has ruled out a time behind it.
    anchor_ = {wall_ns, seats_reached.value_or(virtual_now)};
  }
  const std::int64_t on_time = anchor_.wall_ns + NanosecondsOf(Since(virtual_now, anchor_.virtual_time));
  // Catching up ends once the faster pace has brought the game back to the session's time.
  if (catching_up_ && FastWallAt(*catching_up_, virtual_now) <= on_time) catching_up_.reset();
  if (!catching_up_ && on_time >= wall_ns) return on_time - wall_ns;
  // Behind, the faster pace starts from where the game stands; so it does again when the
  // computer could not keep even that.
  if (!catching_up_ || FastWallAt(*catching_up_, virtual_now) < wall_ns) catching_up_ = Anchor{wall_ns, virtual_now};
  // Zero when the catch-up has just begun here, since its anchor is this very moment.
  return FastWallAt(*catching_up_, virtual_now) - wall_ns;
}

}  // namespace vingurkas
