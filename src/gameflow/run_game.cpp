/*
 * Shows the title once, then nests two loops: the outer takes settings, the inner plays matches
 * with them. A break leaves only the inner loop, so it leads back to the dialogue.
 */
#include "gameflow/run_game.h"

#include "gameflow/configure_game.h"
#include "gameflow/winner_screen.h"
#include "playfield/play_round.h"
#include "screens/tile_wipe.h"
#include "screens/title_screen.h"
#include "services/services.h"

namespace vingurkas {

void RunGame(Machine& machine, Game& game) {
  ShowTitleScreen(machine);
  game.field.background = 0;
  for (;;) {
    ConfigureGame(machine, game.settings);
    PrepareBurstDirections(machine, game.field);
    // Matches with these settings, until the players ask for new ones.
    for (;;) {
      if (PlayRound(machine, game) == PlayOutcome::Reconfigure) break;
      const ReplayChoice choice = ShowWinner(machine, game);
      if (choice == ReplayChoice::SameSettings) continue;
      if (choice == ReplayChoice::NewSettings) break;
      // Only Finish gets here. EndProgram does not come back, so no further round starts.
      TileWipe(machine);
      ClearScreen(machine);
      EndProgram(machine);
    }
  }
}

}  // namespace vingurkas
