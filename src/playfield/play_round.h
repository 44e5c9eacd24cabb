#pragma once
// Play: what the main line calls.
#include "playfield/game.h"

namespace vingurkas {

class Machine;

// The spray's 30 directions, drawn afresh after every accepted configuration and kept
// for replays with the same settings.
void PrepareBurstDirections(Machine& machine, PlayField& field);

// One round: the round start, then cycles of ticks until a score has passed the score to
// reach or the players ask to change the settings. A confirmed quit ends the program.
PlayOutcome PlayRound(Machine& machine, Game& game);

// The round start alone, ending with the first cycle's start.
void StartRound(Machine& machine, Game& game);

}  // namespace vingurkas
