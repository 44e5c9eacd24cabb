#include "screens/screen_kit.h"

#include "services/arithmetic.h"
#include "services/clock.h"
#include "services/random.h"
#include "services/text.h"

namespace vingurkas {

ColorIndex RandomColor(Machine& machine, int lowest, int highest) {
  // r x (highest - lowest) + lowest in singles, each operation rounded, then to the nearest.
  const float spread = static_cast<float>(highest - lowest);
  return RoundToInt(RandomUnit(machine) * spread + static_cast<float>(lowest));
}

void PrintLineAt(Machine& machine, int row, int column, std::string_view text) {
  SetTextCursor(machine, row, column);
  PrintLine(machine, text);
}

void PauseOnClock(Machine& machine, float seconds) {
  const float start = SecondsSinceMidnight(machine);
  while (ClockSecondsBetween(start, SecondsSinceMidnight(machine)) <= seconds) {
  }
}

}  // namespace vingurkas
