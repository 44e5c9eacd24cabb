#pragma once
// What every question of the game shares: its random text color and its wait for an answer.
#include "services/display.h"
#include "services/keyboard.h"

namespace vingurkas {

class Machine;

// A color from 9 to 14, the ends half as likely as the others (rounded halves to even).
ColorIndex DialogueColor(Machine& machine);

// Polls the keyboard until a key comes and returns it; keys typed earlier answer at once.
KeyCode WaitForAnswer(Machine& machine);

}  // namespace vingurkas
