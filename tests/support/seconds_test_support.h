#pragma once
// Virtual time from seconds, as the tests write their stamps and limits.
#include "services/virtual_time.h"

namespace vingurkas::testing {

inline VirtualTime Seconds(double s) { return static_cast<VirtualTime>(s * static_cast<double>(kBaseRateHz)); }

}  // namespace vingurkas::testing
