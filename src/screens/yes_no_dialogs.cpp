#include "screens/yes_no_dialogs.h"

#include "screens/dialogue.h"
#include "screens/screen_kit.h"
#include "services/display.h"
#include "services/text.h"

namespace vingurkas {

namespace {

constexpr ColorIndex kBoxColour = 7;
constexpr ColorIndex kAnswerLetterColour = 15;
// The boxed questions stand this long before they read; keys typed meanwhile stay in
// the buffer and answer as soon as it is over.
constexpr float kBoxPauseSeconds = 0.3f;

void DrawDialogBox(Machine& machine, float bottom) {
  FillBox(machine, 222, 222, 428, bottom, 0);
  DrawBox(machine, 222, 222, 428, bottom, kBoxColour);
}

// "TAIP   NE" in the grey in force, then the answer letters T and N in bright white
// over it.
void PrintYesNo(Machine& machine, int row) {
  PrintLineAt(machine, row, 36, "TAIP   NE");
  SetTextColor(machine, kAnswerLetterColour);
  PrintLineAt(machine, row, 36, "T");
  PrintLineAt(machine, row, 43, "N");
}

}  // namespace

void AskChange(Machine& machine, KeyCode& answer) {
  ClearScreen(machine);
  SetTextColor(machine, DialogueColour(machine));
  PrintLine(machine, "Gal norite pakeisti(t/n)");
  answer = WaitForAnswer(machine);
}

void ConfirmQuit(Machine& machine, KeyCode& answer) {
  // Play has both in force already, so the play field stays visible round the box.
  SetScreenMode(machine, 12);
  SetTextGrid(machine, 80, 60);
  DrawDialogBox(machine, 263);
  SetTextColor(machine, kBoxColour);
  PrintLineAt(machine, 30, 30, "Ar tikrai norite baigti?");
  PrintYesNo(machine, 32);
  PauseOnClock(machine, kBoxPauseSeconds);
  answer = WaitForAnswer(machine);
}

void ConfirmChangeParameters(Machine& machine, KeyCode& answer) {
  // Ten pixels taller than the quit box, so it covers that one whole.
  DrawDialogBox(machine, 273);
  SetTextColor(machine, kBoxColour);
  PrintLineAt(machine, 30, 30, " Ar norite pakeisti");
  PrintLineAt(machine, 31, 31, "  parametrus(t/n)?");
  PrintYesNo(machine, 33);
  PauseOnClock(machine, kBoxPauseSeconds);
  answer = WaitForAnswer(machine);
}

bool IsYes(const KeyCode& answer) { return UpperCase(answer) == "T"; }

}  // namespace vingurkas
