/*
 * Starts a virtual machine at a chosen time of day and checks how reads, charges and pauses move
 * its clock. A read itself costs time, so a plain loop of reads is enough to run through many
 * ticks.
 */
#include "services/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "services/cost_table.h"
#include "services/machine.h"

namespace vingurkas {
namespace {

TEST(SecondsSinceMidnight, ShowsTheLatestClockTickInHundredths) {
  Machine machine(TimeOfDay{12, 0, 0, 0});
  // Noon is 51545376000 base periods; the latest tick before it, 786520 x 65536 =
  // 51545374720, is 4319999.89 hundredths, shown as 43199.99.
  EXPECT_EQ(SecondsSinceMidnight(machine), 4319999.0f / 100.0f);
}

TEST(SecondsSinceMidnight, StaysPutBetweenTicksAndStepsByAboutAnEighteenthOfASecond) {
  Machine machine(TimeOfDay{10, 0, 0, 0});
  std::set<float> steps;
  float previous = SecondsSinceMidnight(machine);
  int changes = 0;
  for (int i = 0; i < 200000; ++i) {
    const float now = SecondsSinceMidnight(machine);
    if (now != previous) {
      // Floats near 36000 lie 1/256 apart, so the raw difference misses 0.05 or 0.06 by a little;
      // rounding to hundredths makes it equal to the set's values.
      steps.insert(std::round((now - previous) * 100.0f) / 100.0f);
      ++changes;
    }
    previous = now;
  }
  // 200000 reads cover about 3.35 s: some 61 ticks of 0.05 or 0.06 s.
  EXPECT_EQ(machine.Now(), 200001 * cost::kClockRead);
  EXPECT_NEAR(changes, 61, 1);
  EXPECT_EQ(steps, (std::set<float>{0.05f, 0.06f}));
}

TEST(SecondsSinceMidnight, FallsBackToZeroAtMidnight) {
  Machine machine(TimeOfDay{23, 59, 59, 90});
  EXPECT_GT(SecondsSinceMidnight(machine), 86399.8f);
  // From 23:59:59.90 this lands 0.1 s into the next day.
  machine.Charge(kBaseRateHz / 5);  // 0.2 s later
  EXPECT_LT(SecondsSinceMidnight(machine), 0.2f);
}

TEST(ClockSecondsBetween, CountsAcrossMidnight) {
  EXPECT_FLOAT_EQ(ClockSecondsBetween(100.0f, 100.5f), 0.5f);
  // 0.1 s up to 86400 and 0.25 s after it. Floats of this size lie 1/128 apart, hence the
  // tolerance.
  EXPECT_NEAR(ClockSecondsBetween(86399.9f, 0.25f), 0.35f, 0.01f);
}

TEST(CountedPause, CountsTheLimitInStepsOfOne) {
  struct Case {
    float limit;
    float final_counter;
    VirtualTime steps;
  };
  // The counter starts at 1 and stops at the first value above the limit: for 2.5 it takes two
  // steps, from 1 to 2 to 3.
  const Case cases[] = {{6.0f, 7.0f, 6}, {4000.0f, 4001.0f, 4000}, {0.0f, 1.0f, 0}, {2.5f, 3.0f, 2}};
  for (const Case& c : cases) {
    Machine machine;
    EXPECT_EQ(CountedPause(machine, c.limit), c.final_counter);
    EXPECT_EQ(machine.Now(), c.steps * cost::kPauseStep);
  }
}

}  // namespace
}  // namespace vingurkas
