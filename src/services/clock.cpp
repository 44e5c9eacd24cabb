/*
 * Turns the machine's virtual time into clock seconds and spends counted waits, charging the
 * machine for each reading and each pause step.
 */
#include "services/clock.h"

#include "services/cost_table.h"
#include "services/machine.h"

namespace vingurkas {

float SecondsSinceMidnight(Machine& machine) {
  const VirtualTime now = machine.UnitsSinceMidnightNow();
  // Dividing before multiplying drops the unfinished tick, so two readings within one tick are
  // equal.
  const VirtualTime latest_tick = now / kClockTickUnits * kClockTickUnits;
  const VirtualTime hundredths = latest_tick * 100 / kBaseRateHz;
  machine.Charge(cost::kClockRead);
  // Below 2^24, so exact as a single; the division then rounds to the nearest single.
  return static_cast<float>(hundredths) / 100.0f;
}

float ClockSecondsBetween(float earlier, float later) {
  const float elapsed = later - earlier;
  // From 86399.5 to 0.25 the difference is -86399.25, which becomes 0.75.
  return elapsed < 0.0f ? elapsed + 86400.0f : elapsed;
}

float CountedPause(Machine& machine, float limit) {
  float counter = 1.0f;
  // A limit of 3 charges three steps and returns 4; a limit below 1 charges none.
  while (counter <= limit) {
    counter = counter + 1.0f;
    machine.Charge(cost::kPauseStep);
  }
  return counter;
}

}  // namespace vingurkas
