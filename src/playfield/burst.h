#pragma once
// A hit: the points, the target wiped and moved, the tone and the spray of sparks.
#include "playfield/game.h"

namespace vingurkas {

class Machine;

// Scores the hit and runs the burst, which ends with the start of the next cycle.
void ScoreHit(Machine& machine, Game& game, RunnerId runner_id, TargetId target_id);

// The hit tone, then the spray around the burst centre: 519 sparks in rings of 30, each
// erased again, ending with StartCycle.
void PlayBurst(Machine& machine, Game& game);

}  // namespace vingurkas
