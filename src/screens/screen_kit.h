#pragma once
// What several screens share besides the questions' own habits (screens/dialogue.h):
// random colors and the pause that watches the clock.
#include <string_view>

#include "services/display.h"

namespace vingurkas {

class Machine;

// The slots of a trail of head centres: the runners' and the speed selector's dot's.
inline constexpr int kTrailSlots = 30;

// A color from `lowest` to `highest` from one fresh random draw. Rounding halves to
// even makes the two end colors come up half as often as the others.
ColorIndex RandomColor(Machine& machine, int lowest, int highest);

// Prints `text` from the given row and column, then ends the line.
void PrintLineAt(Machine& machine, int row, int column, std::string_view text);

// Reads the clock until it has moved on by more than `seconds`. The clock falls back
// to 0 at midnight; the pause still ends on time when midnight falls inside it.
void PauseOnClock(Machine& machine, float seconds);

}  // namespace vingurkas
