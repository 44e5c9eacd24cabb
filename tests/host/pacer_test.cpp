#include "host/pacer.h"

#include <gtest/gtest.h>

namespace vingurkas {
namespace {

constexpr std::int64_t kMs = 1'000'000;  // nanoseconds
constexpr VirtualTime kVirtualMs = kBaseRateHz / 1000;  // 1193 units, a shade under 1 ms

TEST(Pacer, WaitsUntilWallTimeHasCaughtUpWithTheGame) {
  Pacer pacer(5'000 * kMs, 0);
  // The game is a second in, wall time a quarter of a second: 750 ms to wait.
  EXPECT_EQ(pacer.WaitNanoseconds(5'250 * kMs, kBaseRateHz), 750 * kMs);
  EXPECT_EQ(pacer.WaitNanoseconds(6'000 * kMs, kBaseRateHz), 0);
  // 1193 units are 999.849 us.
  EXPECT_EQ(pacer.WaitNanoseconds(5'000 * kMs, kVirtualMs), 999'849);
}

TEST(Pacer, MakesUpASmallLagByNotWaiting) {
  Pacer pacer(0, 0);
  // 15 ms late (within the forgiven limit): no wait, and the anchor stays, so virtual
  // time catches up by running without waits until it is due again.
  EXPECT_EQ(pacer.WaitNanoseconds(15 * kMs, 0), 0);
  EXPECT_EQ(pacer.WallAt(0), 0);
  EXPECT_EQ(pacer.WaitNanoseconds(15 * kMs, kBaseRateHz / 20), 35 * kMs);  // due at 50 ms
}

TEST(Pacer, ForgivesALagBeyondTheLimitInsteadOfRacingToMakeItUp) {
  Pacer pacer(0, 0);
  // The computer stalled for half a second: from here, the game just carries on at pace.
  EXPECT_EQ(pacer.WaitNanoseconds(600 * kMs, kBaseRateHz / 20), 0);  // due at 50 ms
  EXPECT_EQ(pacer.WallAt(kBaseRateHz / 20), 600 * kMs);
  EXPECT_EQ(pacer.WaitNanoseconds(600 * kMs, kBaseRateHz / 10), 50 * kMs);
}

TEST(Pacer, StaysExactOverALongRun) {
  Pacer pacer(7, 3);
  const VirtualTime ten_hours = 36'000 * kBaseRateHz;
  EXPECT_EQ(pacer.WallAt(3 + ten_hours), 7 + 36'000'000 * kMs);
  EXPECT_DOUBLE_EQ(pacer.VirtualAt(7 + 36'000'000 * kMs), 3.0 + static_cast<double>(ten_hours));
  EXPECT_DOUBLE_EQ(pacer.VirtualAt(7 + 500 * kMs), 3.0 + kBaseRateHz / 2.0);
}

}  // namespace
}  // namespace vingurkas
