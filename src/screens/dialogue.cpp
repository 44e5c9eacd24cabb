/*
 * Gives questions a random text color and busy-polls the keyboard for their answer.
 */
#include "screens/dialogue.h"

#include "screens/screen_kit.h"
#include "services/services.h"

namespace vingurkas {

ColorIndex DialogueColor(Machine& machine) { return RandomColor(machine, 9, 14); }

KeyCode WaitForAnswer(Machine& machine) {
  for (;;) {
    KeyCode key = ReadKeyNoWait(machine);
    // An empty code means no key was waiting.
    if (!key.empty()) return key;
  }
}

}  // namespace vingurkas
