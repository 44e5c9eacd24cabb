/*
 * Holds the measured pace of play within bounds for ticks, the start of a round and a burst.
 */
#include <gtest/gtest.h>

#include "support/pace_figures_test_support.h"

namespace vingurkas {
namespace {

using testing::MeasureTickPace;

// A higher speed setting means a longer pause and so fewer ticks. A hit would add the time of its
// burst and spoil the figure, hence the check before each bound.
TEST(Pace, TicksPerSecondFollowTheSpeed) {
  const auto middle = MeasureTickPace(500);
  EXPECT_FALSE(middle.any_hit) << "the figures are for a run without hits";
  EXPECT_GE(middle.ticks_per_second, 100.0);
  EXPECT_LE(middle.ticks_per_second, 160.0);

  const auto fastest = MeasureTickPace(3);
  EXPECT_FALSE(fastest.any_hit);
  EXPECT_GE(fastest.ticks_per_second, 250.0);

  const auto slowest = MeasureTickPace(2000);
  EXPECT_FALSE(slowest.any_hit);
  EXPECT_LE(slowest.ticks_per_second, 55.0);
}

TEST(Pace, ARoundStartsWithinATenthOfASecond) {
  EXPECT_LE(MeasureTickPace(500, 0).round_start_seconds, 0.1);
}

TEST(Pace, ABurstIsSeenForAQuarterToHalfASecond) {
  const double seen = testing::MeasureBurstSeconds();
  EXPECT_GE(seen, 0.25);
  EXPECT_LE(seen, 0.5);
}

}  // namespace
}  // namespace vingurkas
