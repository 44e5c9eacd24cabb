#pragma once
#include "services/virtual_time.h"

namespace vingurkas {

class Machine;

// Seconds since midnight at the latest clock tick, in hundredths, as a single.
float SecondsSinceMidnight(Machine& machine);

// The counted pause: a counter from 1 up past `limit` in single-precision steps of 1,
// each step charged as the modelled computer's empty loop. Returns the final counter.
float CountedPause(Machine& machine, float limit);

}  // namespace vingurkas
