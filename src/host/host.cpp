/*
 * Supplies a run's start time, the computer's clock as a time of day, and the text form of virtual
 * seconds.
 */
#include "host/host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace vingurkas {

TimeOfDay StartTimeOf(const HostOptions& options, const KeyScript& script) {
  if (options.start) return *options.start;
  if (script.start) return *script.start;
  return TimeOfDay{};
}

TimeOfDay LocalTimeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto since_second = now - std::chrono::system_clock::from_time_t(seconds);
  TimeOfDay time;
  time.hours = local.tm_hour;
  time.minutes = local.tm_min;
  time.seconds = std::min(local.tm_sec, 59);
  time.hundredths = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since_second).count() / 10);
  // to_time_t may round up instead of down, which makes the time since that second negative; the
  // clamp turns this into 0.
  time.hundredths = std::clamp(time.hundredths, 0, 99);
  return time;
}

// Doubling both sides of the division lets half a microsecond be added as a whole number, so
// halves round up: 2.4 microseconds give 2, 2.5 give 3.
std::string FormatReportSeconds(VirtualTime at) {
  constexpr VirtualTime kMicrosPerSecond = 1000000;
  VirtualTime whole = at / kBaseRateHz;
  // The rest apart from the whole seconds, so that no product can overflow.
  VirtualTime micros = ((at % kBaseRateHz) * kMicrosPerSecond * 2 + kBaseRateHz) / (2 * kBaseRateHz);
  if (micros == kMicrosPerSecond) {
    ++whole;
    micros = 0;
  }
  char text[40];
  std::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(whole),
                static_cast<unsigned long long>(micros));
  return text;
}

}  // namespace vingurkas
