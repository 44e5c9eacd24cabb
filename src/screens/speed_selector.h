#pragma once
#include <cstdint>

namespace vingurkas {

class Machine;

// The first screen of the configuration: a dot with a trail of 30 runs in a framed
// preview, pausing 2 x speed counted steps after every dot, while the arrows change
// the speed (right faster by 5, left slower by 10, within 3..2000). Sets `speed` to 500
// first and returns on Enter with the chosen value. Esc ends the program.
void ChooseSpeed(Machine& machine, std::int16_t& speed);

}  // namespace vingurkas
