#pragma once
// One tick of play: erase the tails, draw the heads, look under them for a hit, move,
// read a key, steer, print the scores and bounce off the walls.
#include <array>
#include <optional>

#include "playfield/game.h"

namespace vingurkas {

class Machine;

struct Hit {
  RunnerId runner;
  TargetId target;
};

// Runs the tick with the current trail index. Gives an outcome when the round is over;
// a hit runs its burst and the next cycle's start before this returns.
std::optional<PlayOutcome> PlayTick(Machine& machine, Game& game);

// The hit test over the colors read under the red, green and cyan heads.
std::optional<Hit> FindHit(const PlayField& field, const std::array<int, 3>& colors_read);

// Drops the mark of every runner whose head has left the interior it last scored on.
void ForgetLeftInteriors(PlayField& field);

// Flips every runner whose key this is; one key may belong to several.
void Steer(PlayField& field, const KeyCode& key);

// Turns the runner towards the inside when it is past a wall, at magnitude 1.
void BounceOffWalls(Runner& runner);

// Whether a score has passed the score to reach.
bool MatchIsOver(const Game& game);

}  // namespace vingurkas
