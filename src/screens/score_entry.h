#pragma once

namespace vingurkas {

class Machine;

// How many points win the match: starts at 50; the right arrow adds 2, the left takes
// 1, a digit 1..9 replaces the value and 0 multiplies it by ten, always within 2..500.
// Returns on Enter with the value in `score_to_reach`.
void ChooseTargetScore(Machine& machine, float& score_to_reach);

}  // namespace vingurkas
