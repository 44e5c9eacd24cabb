#include "gameflow/run_game.h"

#include "services/services.h"

namespace vingurkas {

// Until the screens and the play field are joined up, the program says so and ends.
void RunGame(Machine& machine, Game&) {
  SetScreenMode(machine, 12);
  PrintLine(machine, "vingurkas: the game is still being put together. Any key ends.");
  WaitKeys(machine, 1);
  EndProgram(machine);
}

}  // namespace vingurkas
