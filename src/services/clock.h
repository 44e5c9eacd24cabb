#pragma once
#include "services/virtual_time.h"

namespace vingurkas {

class Machine;

// Seconds since midnight at the latest clock tick, in hundredths, as a single.
float SecondsSinceMidnight(Machine& machine);

// Seconds from one clock reading to a later one, across midnight too: the clock falls
// back to 0 there, and a wait that spans it must still end on time.
float ClockSecondsBetween(float earlier, float later);

// The counted pause: a counter from 1 up past `limit` in single-precision steps of 1,
// each step charged as the modelled computer's empty loop. Returns the final counter.
float CountedPause(Machine& machine, float limit);

}  // namespace vingurkas
