/*
 * Checks PlayTone and TonePitchHz in virtual time, so the expected times are exact. Most tests
 * start from a fresh Machine, call PlayTone, and read back the recorded tone events and the clock.
 * The machine carries the sounding tone from one call to the next, so call order decides whether a
 * call waits, queues behind the earlier tone or cuts it off.
 */
#include "services/tone.h"

#include <gtest/gtest.h>

#include "services/cost_table.h"
#include "services/machine.h"
#include "services/program.h"

namespace vingurkas {
namespace {

using Kind = ToneEvent::Kind;

TEST(PlayTone, DurationZeroPlaysNothingAndNeverWaits) {
  Machine machine;
  PlayTone(machine, 4000, 0.0f);
  EXPECT_TRUE(machine.tones.events.empty());
  EXPECT_EQ(machine.Now(), cost::kToneCall);
}

TEST(PlayTone, OneTickLastsThirtyThreePeriods) {
  struct Case {
    float duration_ticks;
    std::uint32_t periods;  // u = round(22 x duration), then u + floor(u / 2)
  };
  const Case cases[] = {
      {1.0f, 33},          // u = 22
      {0.6f, 19},          // u = 13 (13.2)
      {0.0228f, 1},        // u = 1 (0.5016)
      {3000.0f, 65535},    // u = 65535 at most, and the length at most 65535
  };
  for (const Case& c : cases) {
    // A new machine per case keeps an earlier tone from delaying this one and leaves its event at
    // index 0.
    Machine machine;
    PlayTone(machine, 1000, c.duration_ticks);
    ASSERT_EQ(machine.tones.events.size(), 1u) << c.duration_ticks;
    EXPECT_EQ(machine.tones.events[0].length_periods, c.periods) << c.duration_ticks;
  }
}

TEST(PlayTone, ADurationThatRoundsToNoPeriodPlaysNothing) {
  Machine machine;
  PlayTone(machine, 1000, 0.0227f);  // 22 x 0.0227 = 0.4994 rounds to 0
  EXPECT_TRUE(machine.tones.events.empty());
}

TEST(PlayTone, TheSecondToneWaitsUntilTheFirstIsNearlyOverAndFollowsWithoutGap) {
  Machine machine;
  PlayTone(machine, 1000, 1.0f);
  const VirtualTime first_start = machine.tones.events[0].at;
  EXPECT_EQ(first_start, cost::kToneCall);
  PlayTone(machine, 2000, 1.0f);
  // The call returns once fewer than 2 of the 33 periods are left: after 31 of them.
  EXPECT_EQ(machine.Now(), first_start + 31 * kTonePeriodUnits + 1);
  ASSERT_EQ(machine.tones.events.size(), 2u);
  // An event's time is when its tone starts, not when the call returns: here it lies 2 periods
  // less 1 unit ahead of Now().
  EXPECT_EQ(machine.tones.events[1].at, first_start + 33 * kTonePeriodUnits);
  EXPECT_EQ(machine.tones.events[1].frequency, 2000);
}

TEST(PlayTone, DoesNotWaitWhenThePreviousToneIsOver) {
  Machine machine;
  PlayTone(machine, 4000, 0.6f);
  // A duration of 0.6 gives 19 periods (13 + 6), so 20 periods outlast the tone.
  machine.Charge(20 * kTonePeriodUnits);
  const VirtualTime before = machine.Now();
  PlayTone(machine, 4000, 0.6f);
  EXPECT_EQ(machine.Now(), before + cost::kToneCall);
  EXPECT_EQ(machine.tones.events[1].at, machine.Now());
}

TEST(PlayTone, DurationZeroCutsOffTheSoundingTone) {
  Machine machine;
  PlayTone(machine, 1000, 10.0f);
  // Ten ticks give 330 periods (220 + 110); the 1000 units must end within them, since a zero
  // duration records a Cut only while a tone sounds.
  machine.Charge(1000);
  PlayTone(machine, 1000, 0.0f);
  ASSERT_EQ(machine.tones.events.size(), 2u);
  EXPECT_EQ(machine.tones.events[1].kind, Kind::Cut);
  EXPECT_EQ(machine.tones.events[1].at, machine.Now());
  // Nothing sounds now, so the next tone starts at once.
  PlayTone(machine, 2000, 1.0f);
  EXPECT_EQ(machine.tones.events[2].at, machine.Now());
}

TEST(PlayTone, ArgumentsOutsideTheirRangesStopTheProgram) {
  // Each pair breaks one limit only. Frequencies 36 and 37 straddle the lower limit, while 0 is
  // accepted apart from that range.
  const std::pair<int, float> bad[] = {{1000, -0.1f}, {1000, 65535.5f}, {36, 1.0f}, {1, 1.0f}, {-5, 1.0f}, {32768, 1.0f}};
  for (const auto& [frequency, duration] : bad) {
    Machine machine;
    EXPECT_THROW(PlayTone(machine, frequency, duration), ArgumentError) << frequency << " " << duration;
  }
  Machine machine;
  EXPECT_NO_THROW(PlayTone(machine, 0, 1.0f));
  EXPECT_NO_THROW(PlayTone(machine, 37, 1.0f));
}

TEST(TonePitchHz, IsTheBaseRateOverTheWholeDivisor) {
  EXPECT_NEAR(TonePitchHz(4000), 4003.96, 0.01);  // 1193180 / 298
  // The divisor drops its fraction (1193.18 becomes 1193), so the pitch lands slightly above the
  // 1000 asked for.
  EXPECT_DOUBLE_EQ(TonePitchHz(1000), 1193180.0 / 1193.0);
  EXPECT_EQ(TonePitchHz(0), 0.0);
}

}  // namespace
}  // namespace vingurkas
