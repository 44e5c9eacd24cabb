#pragma once
// What several screens share besides the questions' own habits (screens/dialogue.h):
// random colours and the pause that watches the clock.
#include <string_view>

#include "services/display.h"

namespace vingurkas {

class Machine;

// A position on the screen in the game's single-precision coordinates.
struct ScreenPoint {
  float x = 0;
  float y = 0;
};

// A colour from `lowest` to `highest` from one fresh random draw. Rounding halves to
// even makes the two end colours come up half as often as the others.
ColorIndex RandomColour(Machine& machine, int lowest, int highest);

// Prints `text` from the given row and column, then ends the line.
void PrintLineAt(Machine& machine, int row, int column, std::string_view text);

// Reads the clock until it has moved on by more than `seconds`. The clock falls back
// to 0 at midnight; the pause still ends on time when midnight falls inside it.
void PauseOnClock(Machine& machine, float seconds);

}  // namespace vingurkas
