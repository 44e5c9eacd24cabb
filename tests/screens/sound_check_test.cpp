#include "screens/sound_check.h"

#include <gtest/gtest.h>

#include "support/screen_test_support.h"

namespace vingurkas::testing {
namespace {

TEST(SoundCheck, FiveRisingTonesOfOneClockTickBackToBack) {
  TestMachine test;
  PlaySoundCheck(test.machine);
  const std::vector<ToneEvent>& events = test.machine.tones.events;
  ASSERT_EQ(events.size(), 5u);
  const int expected_hz[] = {1000, 2000, 3000, 4000, 6000};
  // One clock tick of duration is 22 units, sounding 22 + 11 = 33 tone periods.
  constexpr std::uint32_t kTickPeriods = 22 + 22 / 2;
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, ToneEvent::Kind::Start);
    EXPECT_EQ(events[i].frequency, expected_hz[i]);
    EXPECT_EQ(events[i].length_periods, kTickPeriods);
    if (i > 0) {
      EXPECT_EQ(events[i].at, events[i - 1].at + kTickPeriods * kTonePeriodUnits) << "tone " << i + 1;
    }
  }
  // Each call waits until the tone before has fewer than two periods left, so the
  // jingle returns in the last two periods of the fourth tone, about four ticks in.
  EXPECT_GT(test.machine.Now(), events[4].at - 2 * kTonePeriodUnits);
  EXPECT_LE(test.machine.Now(), events[4].at);
}

}  // namespace
}  // namespace vingurkas::testing
