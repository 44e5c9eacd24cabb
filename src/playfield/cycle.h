#pragma once
#include "playfield/game.h"

namespace vingurkas {

class Machine;

// The start of every cycle of ticks: the burst reset, both targets drawn, the one counted
// pause of play, and trail index 1.
void StartCycle(Machine& machine, Game& game);

}  // namespace vingurkas
