#include "screens/yes_no_dialogues.h"

#include "screens/dialogue.h"
#include "screens/screen_kit.h"
#include "services/display.h"
#include "services/text.h"

namespace vingurkas {

namespace {

constexpr ColorIndex kBoxColor = 7;
constexpr ColorIndex kAnswerLetterColor = 15;
// The boxed questions stand this long before they read; keys typed meanwhile stay in
// the buffer and answer as soon as it is over.
constexpr float kBoxPauseSeconds = 0.3f;

void DrawDialogueBox(Machine& machine, float bottom) {
  FillBox(machine, 222, 222, 428, bottom, 0);
  DrawBox(machine, 222, 222, 428, bottom, kBoxColor);
}

// "TAIP   NE" in the grey in force, then the answer letters T and N in bright white
// over it.
void PrintYesNo(Machine& machine, int row) {
  PrintLineAt(machine, row, 36, "TAIP   NE");
  SetTextColor(machine, kAnswerLetterColor);
  PrintLineAt(machine, row, 36, "T");
  PrintLineAt(machine, row, 43, "N");
}

}  // namespace

void AskChange(Machine& machine, KeyCode& answer) {
  ClearScreen(machine);
  SetTextColor(machine, DialogueColor(machine));
  PrintLine(machine, "Gal norite pakeisti(t/n)");
  answer = WaitForAnswer(machine);
}

void ConfirmQuit(Machine& machine, KeyCode& answer) {
  // Play has both in force already, so the play field stays visible round the box.
  SetScreenMode(machine, 12);
  SetTextGrid(machine, 80, 60);
  DrawDialogueBox(machine, 263);
  SetTextColor(machine, kBoxColor);
  PrintLineAt(machine, 30, 30, "Ar tikrai norite baigti?");
  PrintYesNo(machine, 32);
  PauseOnClock(machine, kBoxPauseSeconds);
  answer = WaitForAnswer(machine);
}

void ConfirmChangeParameters(Machine& machine, KeyCode& answer) {
  // Ten pixels taller than the quit box, so it covers that one whole.
  DrawDialogueBox(machine, 273);
  SetTextColor(machine, kBoxColor);
  PrintLineAt(machine, 30, 30, " Ar norite pakeisti");
  PrintLineAt(machine, 31, 31, "  parametrus(t/n)?");
  PrintYesNo(machine, 33);
  PauseOnClock(machine, kBoxPauseSeconds);
  answer = WaitForAnswer(machine);
}

bool IsYes(const KeyCode& answer) { return UpperCase(answer) == "T"; }

}  // namespace vingurkas
