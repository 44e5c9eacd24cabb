#include "host/host.h"

#include <cstdio>

namespace vingurkas {

TimeOfDay StartTimeOf(const HostOptions& options, const KeyScript& script) {
  if (options.start) return *options.start;
  if (script.start) return *script.start;
  return TimeOfDay{};
}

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
