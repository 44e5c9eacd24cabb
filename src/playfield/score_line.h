#pragma once
#include "playfield/game.h"

namespace vingurkas {

class Machine;

// "Jusu taskai: " and each runner's name, "=" and score, from the top-left cell, in the
// play field's text color; a long line goes on in the rows below.
void PrintScoreLine(Machine& machine, const PlayField& field);

}  // namespace vingurkas
