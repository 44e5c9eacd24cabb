#include "services/random.h"

#include <gtest/gtest.h>

#include "services/machine.h"
#include "services/cost_table.h"

namespace vingurkas {
namespace {

TEST(RandomUnit, StartsFromTheFixedStateWithItsKnownSequence) {
  Machine machine;
  // x1 = (327680 * 16598013 + 12820163) mod 2^24 = 11837123, and so on.
  EXPECT_EQ(RandomUnit(machine), 11837123.0f / 16777216.0f);
  EXPECT_EQ(RandomUnit(machine), 8949370.0f / 16777216.0f);
  EXPECT_EQ(RandomUnit(machine), 9722709.0f / 16777216.0f);
  EXPECT_NEAR(11837123.0 / 16777216.0, 0.7055475, 1e-7);
}

TEST(RandomUnit, NeverReachesOneAndChargesEachDraw) {
  Machine machine;
  // The state that maps onto the largest value: the step after it must wrap, not reach 1.
  machine.random.state = 0xFFFFFF;
  for (int i = 0; i < 100000; ++i) {
    const float r = RandomUnit(machine);
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
  }
  EXPECT_EQ(machine.Now(), 100000 * cost::kRandomDraw);
}

TEST(SeedRandom, ReplacesBitsEightToTwentyThreeWithTheHighWordsOfTheDouble) {
  struct Case {
    double seed;
    std::uint32_t before;
    std::uint32_t after;
  };
  // 43200.0 is 0x40E5180000000000: w3 = 0x40E5, w2 = 0x1800, w2 ^ w3 = 0x58E5.
  const Case cases[] = {
      {43200.0, 327680, 0x58E500},
      {43200.0, 0x1234AB, 0x58E5AB},
      {0.0, 0xFFFFFF, 0x0000FF},
      {-1.0, 0, 0xBFF000},  // 0xBFF0000000000000: w3 = 0xBFF0, w2 = 0
  };
  for (const Case& c : cases) {
    Machine machine;
    machine.random.state = c.before;
    SeedRandom(machine, c.seed);
    EXPECT_EQ(machine.random.state, c.after) << c.seed;
  }
}

}  // namespace
}  // namespace vingurkas
