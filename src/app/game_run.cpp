/*
 * Makes the machine before the host begins with it, and stores the result before Finish reads it.
 */
#include "app/game_run.h"

#include "gameflow/run_game.h"

namespace vingurkas {

void GameRun::RunOn(Host& host, TimeOfDay start) {
  machine = std::make_unique<Machine>(start, &host);
  host.Begin(*machine);
  result = RunProgram(*machine, [this](Machine& m) { RunGame(m, *game); });
  report = host.Finish(result);
}

}  // namespace vingurkas
