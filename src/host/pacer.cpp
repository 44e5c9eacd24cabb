/*
 * Maps between the two clocks by one anchor pair, the wall and virtual times set by the last
 * Rebase.
 */
#include "host/pacer.h"

namespace vingurkas {

namespace {
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr auto kRate = static_cast<std::int64_t>(kBaseRateHz);
}  // namespace

std::int64_t Pacer::WallAt(VirtualTime at) const {
  // Whole seconds and the rest apart, so that long runs cannot overflow.
  const auto units = static_cast<std::int64_t>(at) - static_cast<std::int64_t>(anchor_virtual_);
  // For 2.5 seconds of units, the first term gives 2 s and the remainder 0.5 s.
  return anchor_wall_ns_ + units / kRate * kNanosecondsPerSecond + units % kRate * kNanosecondsPerSecond / kRate;
}

double Pacer::VirtualAt(std::int64_t wall_ns) const {
  return static_cast<double>(anchor_virtual_) +
         static_cast<double>(wall_ns - anchor_wall_ns_) * static_cast<double>(kRate) / kNanosecondsPerSecond;
}

std::int64_t Pacer::WaitNanoseconds(std::int64_t wall_ns, VirtualTime virtual_now) {
  const std::int64_t due = WallAt(virtual_now);
  // A lag of 60 ms moves the anchor, which drops it; a lag of 30 ms returns 0 but keeps the
  // anchor, so later waits shrink until it is made up.
  if (wall_ns - due > kMaxLagNanoseconds) {
    Rebase(wall_ns, virtual_now);
    return 0;
  }
  return due > wall_ns ? due - wall_ns : 0;
}

}  // namespace vingurkas
