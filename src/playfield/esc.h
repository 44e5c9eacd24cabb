#pragma once
#include <optional>

#include "playfield/game.h"

namespace vingurkas {

class Machine;

// Esc in play: asks whether to quit (then the tile wipe and the end of the program), and
// if not, whether to change the settings (Reconfigure). Otherwise play goes on, on a
// cleared screen.
std::optional<PlayOutcome> HandleEsc(Machine& machine);

}  // namespace vingurkas
