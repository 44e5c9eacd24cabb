#pragma once
#include "playfield/game.h"

namespace vingurkas {

class Machine;

// The program's main line; it never returns: every way out ends the program.
void RunGame(Machine& machine, Game& game);

}  // namespace vingurkas
