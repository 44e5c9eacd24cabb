#pragma once

namespace vingurkas {

class Machine;

// The farewell sweep of colored tiles shown before the program ends on request.
void TileWipe(Machine& machine);

}  // namespace vingurkas
