#pragma once
// Yes/no questions: each shows its question and hands back the next key, unchanged.
#include "services/keyboard.h"

namespace vingurkas {

class Machine;

void AskChange(Machine& machine, KeyCode& answer);
void ConfirmQuit(Machine& machine, KeyCode& answer);
void ConfirmChangeParameters(Machine& machine, KeyCode& answer);

// The game's yes: the answer upper-cased (a to z only) is "T".
bool IsYes(const KeyCode& answer);

}  // namespace vingurkas
