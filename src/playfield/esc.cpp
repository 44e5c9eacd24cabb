/*
 * Puts the two Esc questions in turn; the second comes only when quitting is declined, and an
 * empty result means play goes on.
 */
#include "playfield/esc.h"

#include "screens/tile_wipe.h"
#include "screens/yes_no_dialogues.h"
#include "services/display.h"
#include "services/program.h"

namespace vingurkas {

std::optional<PlayOutcome> HandleEsc(Machine& machine) {
  KeyCode quit_answer;
  ConfirmQuit(machine, quit_answer);
  if (IsYes(quit_answer)) {
    TileWipe(machine);
    EndProgram(machine);
  }
  KeyCode change_answer;
  ConfirmChangeParameters(machine, change_answer);
  // Cleared before the answer is tested, so both outcomes leave without the dialogue.
  ClearScreen(machine);
  if (IsYes(change_answer)) return PlayOutcome::Reconfigure;
  return std::nullopt;
}

}  // namespace vingurkas
