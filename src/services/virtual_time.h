#pragma once
// Virtual time: the machine's one clock, counted in periods of the 1193180 Hz base
// rate that drives the real clock tick and the tone generator.
#include <cstdint>

namespace vingurkas {

using VirtualTime = std::uint64_t;

inline constexpr VirtualTime kBaseRateHz = 1193180;
// The clock advances once per 65536 base periods (about 18.2 times a second).
inline constexpr VirtualTime kClockTickUnits = 65536;
// Tone lengths are counted in periods of 2048 base periods (about 1.7164 ms).
inline constexpr VirtualTime kTonePeriodUnits = 2048;
inline constexpr VirtualTime kDayUnits = VirtualTime{86400} * kBaseRateHz;

// a + b, or the last time there is when that would wrap: "no limit" plus anything stays no limit.
constexpr VirtualTime SaturatingAdd(VirtualTime a, VirtualTime b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

constexpr double ToSeconds(VirtualTime t) { return static_cast<double>(t) / kBaseRateHz; }
constexpr VirtualTime FromMicroseconds(std::uint64_t us) { return us * kBaseRateHz / 1000000; }

// A time of day as the clock shows it: hours, minutes, seconds and hundredths.
struct TimeOfDay {
  int hours = 12;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

inline constexpr std::uint32_t kHundredthsPerDay = 8640000;

// The time of day `hundredths` after midnight; past a day, counted from midnight again.
constexpr TimeOfDay TimeOfDayFromHundredths(std::uint64_t hundredths) {
  const auto day = static_cast<int>(hundredths % kHundredthsPerDay);
  return TimeOfDay{day / 360000, day / 6000 % 60, day / 100 % 60, day % 100};
}

// Units since midnight at the start of the hundredth that `time` names.
constexpr VirtualTime UnitsSinceMidnight(const TimeOfDay& time) {
  const VirtualTime hundredths =
      ((VirtualTime(time.hours) * 60 + VirtualTime(time.minutes)) * 60 + VirtualTime(time.seconds)) * 100 +
      VirtualTime(time.hundredths);
  return (hundredths * kBaseRateHz + 99) / 100;
}

}  // namespace vingurkas
