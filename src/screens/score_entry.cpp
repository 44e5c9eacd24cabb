#include "screens/score_entry.h"

#include <string>

#include "screens/dialogue.h"
#include "services/arithmetic.h"
#include "services/display.h"
#include "services/keyboard.h"
#include "services/text.h"

namespace vingurkas {

namespace {

constexpr float kStartScore = 50;
constexpr float kLowestScore = 2;
constexpr float kHighestScore = 500;

// A shorter value is followed by blanks up to the width of the widest, " 500 ", so no
// digit of a longer one is left standing after it.
void ShowScore(Machine& machine, float score) {
  const std::size_t widest = FormatNumber(kHighestScore).size();
  SetTextCursor(machine, 2, 2);
  PrintNumber(machine, score);
  PrintLine(machine, std::string(widest - FormatNumber(score).size(), ' '));
}

}  // namespace

void ChooseTargetScore(Machine& machine, float& score_to_reach) {
  ClearScreen(machine);
  SetTextColor(machine, DialogueColor(machine));
  // Codes 27 and 26 are the arrow glyphs here, not control codes.
  PrintText(machine, "Iki kiek tasku zaisite  ");
  PrintText(machine, "\x1B");
  PrintText(machine, "  ");
  PrintLine(machine, "\x1A");

  score_to_reach = kStartScore;
  for (;;) {
    const KeyCode key = ReadKeyNoWait(machine);
    if (key == keys::kRight) score_to_reach += 2;
    if (key == keys::kLeft) score_to_reach -= 1;
    const double digit = ParseNumber(key);
    if (digit > 0) score_to_reach = static_cast<float>(digit);
    if (key == "0") score_to_reach *= 10;
    if (score_to_reach < kLowestScore) score_to_reach = kLowestScore;
    if (score_to_reach > kHighestScore) score_to_reach = kHighestScore;
    ShowScore(machine, score_to_reach);
    if (key == keys::kEnter) return;
  }
}

}  // namespace vingurkas
