#pragma once
#include "playfield/game.h"

namespace vingurkas {

class Machine;

// The configuration dialogue: speed, sound, names and keys, score to reach, trail
// length, then the offer to go through it all again. The only writer of the settings.
void ConfigureGame(Machine& machine, GameSettings& settings);

}  // namespace vingurkas
