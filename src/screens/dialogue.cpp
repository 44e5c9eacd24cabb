#include "screens/dialogue.h"

#include "services/services.h"

namespace vingurkas {

ColorIndex DialogueColour(Machine& machine) { return RoundToInt(RandomUnit(machine) * 5.0f + 9.0f); }

KeyCode WaitForAnswer(Machine& machine) {
  for (;;) {
    KeyCode key = ReadKeyNoWait(machine);
    if (!key.empty()) return key;
  }
}

}  // namespace vingurkas
