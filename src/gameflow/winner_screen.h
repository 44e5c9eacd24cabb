#pragma once
#include "playfield/game.h"

namespace vingurkas {

class Machine;

enum class ReplayChoice { SameSettings, NewSettings, Finish };

// The match end: the winner's name, fireworks and a flickering palette until a player
// answers. Returns with the scores at 0, or ends the program ("n", or "?" and a key).
ReplayChoice ShowWinner(Machine& machine, Game& game);

}  // namespace vingurkas
